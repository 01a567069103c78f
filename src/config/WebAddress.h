#pragma once

#include <QString>
#include <string>

namespace lumivane {

// The addresses of the settings dialog (the saver's web site, the banner's and the About
// window's link) come from the package, which anyone can write. Only web addresses leave
// the dialog: a file path, a "file:" or "javascript:" address or a command line is never
// handed to the desktop.

// The Website button's rule: an address without "http://" (in any letter case) at its
// start gets it put in front; one that already starts with "https://" keeps its scheme.
std::string WithWebsitePrefix(const std::string& address);

// The address as it is handed to the desktop's URL handler, or an empty text when it is not
// an http or https address with a host name. Surrounding blanks are ignored; an address
// without a scheme ("www.example.com") is read as http.
QString WebAddressToOpen(const std::string& address);

// Opens the address when WebAddressToOpen accepts it; returns whether it was handed over.
bool OpenWebAddress(const std::string& address);

}  // namespace lumivane
