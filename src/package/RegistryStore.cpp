/*
 * Keeps settings in a registry-style text file that is parsed afresh for each operation, with no
 * document cached between calls. Reads go through Load, and the value lookups through OpenKey,
 * which copies one key into a snapshot. Writes are queued as RegistryBatch operations and reach
 * the file together in ApplyCounted, which edits a parsed document inside a single file update and
 * returns how many operations changed something. The single-value write and delete methods are
 * batches of one.
 */
#include "package/RegistryStore.h"

#include <cstdlib>

#include "platform/files/Files.h"

namespace lumivane {

namespace {

// A larger file is not a settings store: reading it is refused rather than filling memory.
constexpr std::int64_t kMaxFileSize = 64 * 1024 * 1024;

// Runs a file operation, reporting its failure as the store's own error.
template <class Operation>
auto OnTheFile(Operation operation)
{
    // Only FileError is translated; any other exception passes through unchanged.
    try {
        return operation();
    } catch (const files::FileError& error) {
        throw RegistryError(error.what());
    }
}

}  // namespace

// ---- RegistryKeySnapshot ------------------------------------------------------------

const RegistryKeySnapshot::Value* RegistryKeySnapshot::FindValue(const std::string& name) const
{
    // SameName decides what counts as equal, and the first match wins. The returned pointer refers
    // into m_values, so it must not outlive the snapshot.
    for (const Value& value : m_values)
        if (SameName(value.Name, name))
            return &value;
    return nullptr;
}

bool RegistryKeySnapshot::ValueExists(const std::string& name) const
{
    return FindValue(name) != nullptr;
}

std::optional<RegistryValueType> RegistryKeySnapshot::ValueType(const std::string& name) const
{
    if (const Value* value = FindValue(name))
        return value->Type;
    return std::nullopt;
}

std::optional<std::int32_t> RegistryKeySnapshot::ReadInteger(const std::string& name) const
{
    const Value* value = FindValue(name);
    // The stored type must match; nothing is converted. A string value "5" therefore reads as
    // absent here, just like a missing name, and ValueType tells the two apart.
    if (!value || value->Type != RegistryValueType::Integer)
        return std::nullopt;
    return value->Integer;
}

std::optional<std::string> RegistryKeySnapshot::ReadString(const std::string& name) const
{
    const Value* value = FindValue(name);
    if (!value || value->Type != RegistryValueType::String)
        return std::nullopt;
    return value->Text;
}

std::vector<std::string> RegistryKeySnapshot::ValueNames() const
{
    std::vector<std::string> names;
    for (const Value& value : m_values)
        names.push_back(value.Name);
    return names;
}

// ---- RegistryBatch ------------------------------------------------------------------

RegistryBatch& RegistryBatch::CreateKey(std::string key)
{
    // The braces fill Operation by position: kind, key, name, integer, text. Parts an operation
    // does not use stay empty or 0. Building a batch touches no file, and returning *this lets
    // calls be chained in the order they will run.
    Operations.push_back({Kind::CreateKey, std::move(key), {}, 0, {}});
    return *this;
}

RegistryBatch& RegistryBatch::WriteInteger(std::string key, std::string name, std::int32_t value)
{
    Operations.push_back({Kind::WriteInteger, std::move(key), std::move(name), value, {}});
    return *this;
}

RegistryBatch& RegistryBatch::WriteString(std::string key, std::string name, std::string value)
{
    Operations.push_back({Kind::WriteString, std::move(key), std::move(name), 0, std::move(value)});
    return *this;
}

RegistryBatch& RegistryBatch::DeleteValue(std::string key, std::string name)
{
    Operations.push_back({Kind::DeleteValue, std::move(key), std::move(name), 0, {}});
    return *this;
}

RegistryBatch& RegistryBatch::DeleteKey(std::string key)
{
    Operations.push_back({Kind::DeleteKey, std::move(key), {}, 0, {}});
    return *this;
}

// ---- RegistryStore ------------------------------------------------------------------

RegistryStore::RegistryStore(std::string filePath) : m_file(std::move(filePath), kMaxFileSize) {}

std::string RegistryStore::DefaultPath()
{
    // A variable that is set but empty counts as unset.
    if (const char* explicitPath = std::getenv("LUMIVANE_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    std::string configHome;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        configHome = xdg;
    } else {
        const std::string home = files::HomeFolder();
        // Without a home folder the path becomes relative to the current directory:
        // "./.config/lumivane/user.reg".
        configHome = (home.empty() ? std::string(".") : home) + "/.config";
    }
    return configHome + "/lumivane/user.reg";
}

RegistryDocument RegistryStore::Load() const
{
    const std::optional<std::string> text = OnTheFile([&] { return m_file.Read(); });
    // When Read returns no text, the result is an empty document, so lookups report absence
    // instead of an error.
    return text ? ParseRegistryText(*text) : RegistryDocument{};
}

bool RegistryStore::KeyExists(const std::string& key) const
{
    return Load().FindKey(key) != nullptr;
}

std::optional<RegistryKeySnapshot> RegistryStore::OpenKey(const std::string& key) const
{
    const RegistryDocument document = Load();
    const RegistryKey* found = document.FindKey(key);
    if (!found)
        return std::nullopt;
    // The values and subkey names are copied because found points into document, which is
    // destroyed on return. Later writes to the store do not show up in the snapshot. Only the
    // names of direct subkeys are taken, not their contents.
    RegistryKeySnapshot snapshot;
    snapshot.m_values = found->Values();
    for (const auto& sub : found->SubKeys())
        snapshot.m_subKeys.push_back(sub->Name());
    return snapshot;
}

bool RegistryStore::ValueExists(const std::string& key, const std::string& name) const
{
    // Each of these lookups loads and parses the file again, so two calls in a row may see
    // different states. To read several values that belong together, open the key once and query
    // the snapshot.
    const auto snapshot = OpenKey(key);
    return snapshot && snapshot->ValueExists(name);
}

std::optional<RegistryValueType> RegistryStore::ValueType(const std::string& key, const std::string& name) const
{
    const auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ValueType(name) : std::nullopt;
}

std::optional<std::int32_t> RegistryStore::ReadInteger(const std::string& key, const std::string& name) const
{
    const auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ReadInteger(name) : std::nullopt;
}

std::optional<std::string> RegistryStore::ReadString(const std::string& key, const std::string& name) const
{
    const auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ReadString(name) : std::nullopt;
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& key) const
{
    const auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ValueNames() : std::vector<std::string>{};
}

std::vector<std::string> RegistryStore::SubKeyNames(const std::string& key) const
{
    const auto snapshot = OpenKey(key);
    return snapshot ? snapshot->SubKeyNames() : std::vector<std::string>{};
}

void RegistryStore::CreateKey(const std::string& key)
{
    Apply(RegistryBatch().CreateKey(key));
}

void RegistryStore::WriteInteger(const std::string& key, const std::string& name, std::int32_t value)
{
    Apply(RegistryBatch().WriteInteger(key, name, value));
}

void RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    Apply(RegistryBatch().WriteString(key, name, value));
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name)
{
    // The batch holds one operation, so the count is 1 when the value was removed and 0 when the
    // key or value was not there.
    return ApplyCounted(RegistryBatch().DeleteValue(key, name)) > 0;
}

bool RegistryStore::DeleteKey(const std::string& key)
{
    return ApplyCounted(RegistryBatch().DeleteKey(key)) > 0;
}

void RegistryStore::Apply(const RegistryBatch& batch)
{
    ApplyCounted(batch);
}

int RegistryStore::ApplyCounted(const RegistryBatch& batch)
{
    // An empty batch returns before the file is opened or read.
    if (batch.Empty())
        return 0;
    int changes = 0;
    // Applies one operation to the hive; true when it changed something.
    auto apply = [](RegistryDocument& document, const RegistryBatch::Operation& operation) {
        using Kind = RegistryBatch::Kind;
        bool created = false;
        switch (operation.What) {
        case Kind::CreateKey:
            document.CreateKey(operation.Key, &created);
            return created;
        case Kind::WriteInteger:
            // SetValue runs before created is tested, so the value is set in either case. A key
            // created on the way counts as a change even if SetValue reports none.
            return document.CreateKey(operation.Key, &created)
                       .SetValue(RegistryValue{operation.Name, RegistryValueType::Integer, operation.Integer, {}})
                || created;
        case Kind::WriteString:
            return document.CreateKey(operation.Key, &created)
                       .SetValue(RegistryValue{operation.Name, RegistryValueType::String, 0, operation.Text})
                || created;
        case Kind::DeleteValue:
            // Looks the key up instead of creating it, so deleting from a missing key leaves no
            // empty key behind.
            if (RegistryKey* key = document.FindKey(operation.Key))
                return key->RemoveValue(operation.Name);
            return false;
        case Kind::DeleteKey:
            return document.DeleteKey(operation.Key);
        }
        return false;
    };
    OnTheFile([&] {
        // The edit starts from the text Update supplies, not from an earlier Load, so it builds on
        // the content this update works with. Operations share one document and run in order, so
        // later ones see the effects of earlier ones.
        return m_file.Update([&](const std::optional<std::string>& current) -> std::optional<std::string> {
            RegistryDocument document = current ? ParseRegistryText(*current) : RegistryDocument{};
            // Reset here rather than only at the declaration, so the count covers just this run of
            // the callback.
            changes = 0;
            // Counts operations, not values: on an empty document, creating key A and then
            // deleting a missing value from it gives 1 + 0 = 1.
            for (const RegistryBatch::Operation& operation : batch.Operations)
                changes += apply(document, operation) ? 1 : 0;
            // With nothing changed, no new text is handed to Update; otherwise the whole document
            // is formatted again, not just the edited keys.
            if (changes == 0)
                return std::nullopt;
            return FormatRegistryText(document);
        });
    });
    return changes;
}

}  // namespace lumivane
