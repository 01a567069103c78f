/*
 * Sends package data through the record serialisers, the package writer, the pack command and the
 * readers, and compares what comes out with what went in. The lower tests check the field tables
 * and single records. The middle ones write one richly filled description to a scratch file and
 * compare both ReadPackage and the JSON of "inspect" with it, and the later ones build from JSON
 * manifests and read previews. Comparisons loop over the field tables, so a field added to a table
 * is compared without a new line here. Values the writer works out itself are skipped in those
 * loops and partly checked by hand.
 */
#include "PackageTestSupport.h"

#include "pack/Cli.h"
#include "pack/PackageWriter.h"
#include "package/PackageReader.h"
#include "package/Preview.h"
#include "trans/EffectCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>

#include <cstdint>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace lumivane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::ScratchFolder;

// Walks the table with a running end offset. A field may leave a gap after the one before it but
// may not start inside it: a field at offset 10 that stores 4 bytes makes 14 the lowest offset
// allowed for the next. The trace names the field at fault, since the failed expectation alone
// would show just numbers.
template <class Record>
void ExpectWellFormedTable(std::span<const FieldInfo<Record>> fields, int recordSize)
{
    int end = 0;
    std::set<std::string_view> names;
    for (const FieldInfo<Record>& field : fields) {
        SCOPED_TRACE(std::string(field.Name));
        EXPECT_GE(field.Offset, end);  // in order, no overlap
        end = field.Offset + field.StoredSize();
        EXPECT_LE(end, recordSize);
        // insert reports false for a name seen before. Names must be unique because FindField and
        // the JSON output both identify a field by its name.
        EXPECT_TRUE(names.insert(field.Name).second);
        // A row must point at exactly one kind of member. The comparison helpers below test
        // Integer, then Flag, and otherwise dereference Text unchecked, so a row with none set
        // would go through a null member pointer.
        const int members = (field.Integer != nullptr) + (field.Flag != nullptr) + (field.Text != nullptr);
        EXPECT_EQ(members, 1);
    }
}

TEST(RecordLayout, TablesAreOrderedAndFitTheRecords)
{
    ExpectWellFormedTable(TrailerFields(), kTrailerSize);
    ExpectWellFormedTable(SaverItemFields(), kSaverItemSize);
    ExpectWellFormedTable(MaskRecordFields(), kMaskRecordSize);
    ExpectWellFormedTable(EnterSoundRecordFields(), kEnterSoundRecordSize);
    ExpectWellFormedTable(NamedDataEntryFields(), kNamedDataEntrySize);
    // Fixed counts and offsets catch what the structural check cannot: a table that lost a row, or
    // whose later fields all moved by the same amount, can still be in order and fit its record.
    EXPECT_EQ(TrailerFields().size(), 78u);
    EXPECT_EQ(SaverItemFields().size(), 23u);
    EXPECT_EQ(FindField(TrailerFields(), "RssFontName")->Offset, 252);
    EXPECT_EQ(FindField(TrailerFields(), "DisableAutoupdate")->Offset, 516);
    EXPECT_EQ(FindField(SaverItemFields(), "ItemEffectSpeed")->Offset, 836);
}

TEST(RecordLayout, TrailerBytesRoundTripAndPaddingIsZero)
{
    TPackageTrailer trailer;
    testing::FillDistinct(trailer, TrailerFields(), 3);
    // The round trip alone would pass if writing and reading shared the same wrong offset, so the
    // raw bytes are checked as well further down.
    const auto bytes = SerializeTrailer(trailer);
    testing::ExpectSameFields(trailer, ParseTrailer(bytes.data()), TrailerFields());

    // Marks each byte that some field covers, over its full stored size and not just the part its
    // current value fills. What stays unmarked is padding, which must be written as zero.
    std::vector<bool> used(kTrailerSize, false);
    for (const auto& field : TrailerFields())
        for (int i = 0; i < field.StoredSize(); ++i)
            used[std::size_t(field.Offset + i)] = true;
    for (int i = 0; i < kTrailerSize; ++i) {
        if (!used[std::size_t(i)]) {
            EXPECT_EQ(bytes[std::size_t(i)], 0) << "byte " << i;
        }
    }
    // Spot checks of the byte layout against the documented offsets.
    EXPECT_EQ(ReadInt32LE(bytes.data() + 136), trailer.EffectSpeed);
    EXPECT_EQ(bytes[127], trailer.ExitESC);
    // A text field starts with its length byte: offset 252 holds the length of RssFontName and the
    // characters follow it.
    EXPECT_EQ(bytes[252], trailer.RssFontName.size());
    // Compares exactly five characters, so it holds only if the filled value takes up the whole
    // room of the type field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 142, 5), trailer.BackgroundImageType);
}

TEST(RecordLayout, TextsLongerThanTheirRoomAreCutAndOverlongLengthBytesClamped)
{
    // The caption has room for 251 characters and the type for 5, so both texts are too long: 300
    // characters are cut to 251, and ".JPEG2" to ".JPEG".
    TSaverItem item;
    item.Caption = std::string(300, 'c');
    item.Type = ".JPEG2";
    auto bytes = SerializeSaverItem(item);
    // Byte 300 is the caption's length byte; that the caption was also given 300 characters is a
    // coincidence. It must hold the length kept, 251, as 300 would not fit in a byte.
    EXPECT_EQ(bytes[300], 251);
    const TSaverItem back = ParseSaverItem(bytes.data());
    EXPECT_EQ(back.Caption, std::string(251, 'c'));
    EXPECT_EQ(back.Type, ".JPEG");

    // A length byte larger than the room must not read into the next field.
    TEnterSoundRecord sound;
    sound.Ext = ".WAV";
    auto soundBytes = SerializeEnterSoundRecord(sound);
    // Byte 12 is the length byte of Ext, which has room for 7 characters. A claimed 200 must come
    // back as 7: the four of ".WAV" and the three bytes after them.
    soundBytes[12] = 200;
    EXPECT_EQ(ParseEnterSoundRecord(soundBytes.data()).Ext.size(), 7u);
}

// Everything the writer can carry, with a value of its own in every field.
pack::PackageDescription FullDescription()
{
    // The fill seeds differ from record to record: 1 for the trailer, 10 to 12 for items, 20 to 22
    // for melodies, 30 and 31 for masks, 40 and 41 for sounds. They are there so that a record
    // read from the wrong table or position does not match by accident.
    pack::PackageDescription d;
    testing::FillDistinct(d.Trailer, TrailerFields(), 1);
    int index = 0;
    // Text is a pointer to member, so one loop fills the whole struct. The running index tells the
    // texts apart, as in "SaverName #0", and the closing byte 0xE4 is not valid UTF-8 on its own,
    // so a conversion that treats the text as UTF-8 would damage it.
    for (const PackageTextInfo& info : PackageTextFields())
        d.Texts.*info.Text = std::string(info.Name) + " #" + std::to_string(index++) + "\xE4";
    for (int i = 0; i < 3; ++i) {
        // Filling comes after the helper call and so replaces what the helper put into the listed
        // fields. Data and Compressed lie outside Fields and keep their values. The compressed
        // entry sits at a different index for items and melodies, which tells mixed-up tables
        // apart.
        pack::ItemSource item = pack::ItemFromBytes(BytesOf("item " + std::to_string(i)), "", i == 1);
        testing::FillDistinct(item.Fields, SaverItemFields(), 10 + i);
        d.Items.push_back(item);
        pack::ItemSource melody = pack::ItemFromBytes(BytesOf("melody " + std::to_string(i)), "", i == 2);
        testing::FillDistinct(melody.Fields, SaverItemFields(), 20 + i);
        d.Melodies.push_back(melody);
    }
    for (int i = 0; i < 2; ++i) {
        pack::MaskSource mask = pack::MaskFromBytes(BytesOf("mask " + std::to_string(i)), 0, i == 0);
        testing::FillDistinct(mask.Fields, MaskRecordFields(), 30 + i);
        d.Masks.push_back(mask);
        pack::SoundSource sound = pack::SoundFromBytes(BytesOf("sound " + std::to_string(i)), "", i == 1);
        testing::FillDistinct(sound.Fields, EnterSoundRecordFields(), 40 + i);
        d.EnterSounds.push_back(sound);
    }
    // The second name has 18 characters, two more than an entry's name can hold.
    // EveryFieldComesBack expects it back as the 16 characters "o:cld:marginbott".
    d.Named = {pack::NamedInteger("o:clock", 1), pack::NamedText("o:cld:marginbottom", "12")};
    // The lengths checked later come from these literals: "logo" has 4 bytes and "background" has
    // 10. The blocks given true are those for which ComputedTrailerFields lists a StoredSize
    // beside the Size.
    d.PreviewImage = {BytesOf("preview"), false};
    d.Logo = {BytesOf("logo"), true};
    d.ExitBanner = {BytesOf("exit"), true};
    d.BackgroundImage = {BytesOf("background"), true};
    d.ConfigBanner = {BytesOf("banner"), false};
    d.FlashRuntime = {BytesOf("flash"), false};
    return d;
}

// Trailer fields for which the value in the description does not count: FullDescription fills them
// with made-up numbers, and the writer replaces those with the real counts and sizes. ItemCount,
// for example, comes back as 3 for three items. A new field that the writer computes must be added
// here, or EveryFieldComesBack compares it with its fill value and fails.
const std::set<std::string_view>& ComputedTrailerFields()
{
    static const std::set<std::string_view> computed = {
        "PackageSize", "FileLength", "ItemCount", "MelodyCount", "MaskCount", "EnterSoundCount",
        "ItemTableSize", "MaskTableSize", "EnterSoundTableSize", "MelodyTableSize", "StringBlockSize",
        "BackgroundImageStoredSize", "BackgroundImageSize", "PreviewImageSize", "ConfigBannerSize",
        "FlashRuntimeSize", "ExitBannerStoredSize", "ExitBannerSize", "LogoSize", "LogoStoredSize"};
    return computed;
}

// Compares a record with its source but skips the three fields that depend on where and how the
// data was stored, because the writer sets them. Callers check sizes separately where they matter.
// Flags are cast to int so that a failure prints a number and not a character.
template <class Record>
void ExpectSameExceptPlacement(const Record& expected, const Record& actual, std::span<const FieldInfo<Record>> fields,
                               const std::string& where)
{
    for (const FieldInfo<Record>& field : fields) {
        if (field.Name == "Offset" || field.Name == "Size" || field.Name == "CompressedSize")
            continue;
        SCOPED_TRACE(where + "." + std::string(field.Name));
        if (field.Integer)
            EXPECT_EQ(expected.*field.Integer, actual.*field.Integer);
        else if (field.Flag)
            EXPECT_EQ(int(expected.*field.Flag), int(actual.*field.Flag));
        else
            EXPECT_EQ(expected.*field.Text, actual.*field.Text);
    }
}

TEST(WriterRoundTrip, EveryFieldComesBack)
{
    ScratchFolder folder;
    const pack::PackageDescription d = FullDescription();
    const std::string path = folder.File("full.scr");
    pack::WritePackage(d, path);
    const PackageContents c = ReadPackage(path);

    for (const auto& field : TrailerFields()) {
        if (ComputedTrailerFields().count(field.Name))
            continue;
        SCOPED_TRACE(std::string(field.Name));
        if (field.Integer)
            EXPECT_EQ(d.Trailer.*field.Integer, c.Trailer.*field.Integer);
        else if (field.Flag)
            EXPECT_EQ(int(d.Trailer.*field.Flag), int(c.Trailer.*field.Flag));
        else
            EXPECT_EQ(d.Trailer.*field.Text, c.Trailer.*field.Text);
    }
    EXPECT_EQ(c.Trailer.ItemCount, 3);
    EXPECT_EQ(c.Trailer.MelodyCount, 3);
    EXPECT_EQ(c.Trailer.MaskCount, 2);
    EXPECT_EQ(c.Trailer.EnterSoundCount, 2);
    // No engine is put in front here, so the package takes up the whole file and its recorded size
    // must equal the file's length.
    EXPECT_EQ(c.Trailer.PackageSize, std::int32_t(testing::ReadBytes(path).size()));
    EXPECT_EQ(c.Trailer.LogoSize, 4);
    EXPECT_EQ(c.Trailer.BackgroundImageSize, 10);

    for (const PackageTextInfo& info : PackageTextFields())
        EXPECT_EQ(c.Texts.*info.Text, d.Texts.*info.Text) << info.Name;

    // These counts are asserted, not just expected, because the loops below index the tables with
    // fixed bounds and would run past the end of a shorter one.
    ASSERT_EQ(c.Items.size(), 3u);
    ASSERT_EQ(c.Melodies.size(), 3u);
    ASSERT_EQ(c.Masks.size(), 2u);
    ASSERT_EQ(c.EnterSounds.size(), 2u);
    EXPECT_EQ(c.ExtraItemData.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ExpectSameExceptPlacement(d.Items[i].Fields, c.Items[i], SaverItemFields(), "item" + std::to_string(i));
        ExpectSameExceptPlacement(d.Melodies[i].Fields, c.Melodies[i], SaverItemFields(), "melody" + std::to_string(i));
        // A CompressedSize above zero is what marks stored data as compressed, here for item 1
        // alone. Size stays the length before compression: 6 for "item 1".
        EXPECT_EQ(c.Items[i].CompressedSize > 0, d.Items[i].Compressed);
        EXPECT_EQ(c.Items[i].Size, std::int32_t(d.Items[i].Data.size()));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        ExpectSameExceptPlacement(d.Masks[i].Fields, c.Masks[i], MaskRecordFields(), "mask" + std::to_string(i));
        ExpectSameExceptPlacement(d.EnterSounds[i].Fields, c.EnterSounds[i], EnterSoundRecordFields(),
                                  "sound" + std::to_string(i));
    }
    ASSERT_EQ(c.Named.size(), 2u);
    EXPECT_EQ(c.Named[1].Name, "o:cld:marginbott");
    // The integer of the first entry takes bytes 0 to 3 of the named data, so the text "12" starts
    // at 4 and is 2 bytes long.
    EXPECT_EQ(c.Named[1].Offset, 4);
    EXPECT_EQ(c.Named[1].Size, 2);
}

// Runs the pack command in this process with string streams and returns what it printed to
// standard output. The tests expect status 0 for success, 1 when a file or manifest cannot be
// processed and 2 for wrong arguments. A wrong status is reported with the error text, but the
// test goes on.
std::string RunCommand(const std::vector<std::string>& arguments, int expectedStatus, std::string* errors = nullptr)
{
    std::ostringstream out, err;
    const int status = pack::RunPackCommand(arguments, out, err);
    EXPECT_EQ(status, expectedStatus) << err.str();
    if (errors)
        *errors = err.str();
    return out.str();
}

QJsonObject InspectJson(const std::string& path)
{
    const std::string text = RunCommand({"inspect", "--json", path}, 0);
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    // An ASSERT cannot be used in a function that returns a value. If the text is not a JSON
    // object, the caller gets an empty one and its own checks fail in turn.
    EXPECT_TRUE(document.isObject());
    return document.object();
}

template <class Record>
void ExpectJsonRecord(const QJsonObject& json, const Record& record, std::span<const FieldInfo<Record>> fields,
                      const std::string& where)
{
    // Equal counts, together with the lookup of each table field below, rule out extra keys in the
    // JSON. A failed ASSERT further down leaves just this function; the calling test continues
    // with its next record.
    EXPECT_EQ(json.size(), qsizetype(fields.size())) << where;
    for (const FieldInfo<Record>& field : fields) {
        SCOPED_TRACE(where + "." + std::string(field.Name));
        // A field name is a string_view, which need not end in a zero byte, so its length is
        // passed along.
        const QJsonValue value = json.value(QString::fromLatin1(field.Name.data(), qsizetype(field.Name.size())));
        if (field.Integer) {
            ASSERT_TRUE(value.isDouble());
            EXPECT_EQ(value.toInteger(), record.*field.Integer);
        } else if (field.Flag) {
            // Flags appear in the JSON as numbers, not as true or false, so that a byte such as 2
            // keeps its value.
            ASSERT_TRUE(value.isDouble());
            EXPECT_EQ(value.toInteger(), record.*field.Flag);
        } else if (field.Name == "ItemEffects") {
            // An effect list: each effect by its name, a code that names none by its number.
            ASSERT_TRUE(value.isArray());
            const QJsonArray list = value.toArray();
            const std::string& codes = record.*field.Text;
            ASSERT_EQ(list.size(), qsizetype(codes.size()));
            for (std::size_t i = 0; i < codes.size(); ++i) {
                // Goes through an unsigned byte because char may be signed: 0x80 would otherwise
                // become -128 and match neither an effect nor the printed number.
                const int code = static_cast<std::uint8_t>(codes[i]);
                const QJsonValue entry = list.at(qsizetype(i));
                if (const EffectInfo* effect = FindEffect(code))
                    EXPECT_EQ(entry.toString(), QString::fromLatin1(effect->Name)) << code;
                else
                    EXPECT_EQ(entry.toInteger(-1), code);
            }
        } else {
            ASSERT_TRUE(value.isString());
            // Texts are shown with one character per byte, so converting back to Latin-1 restores
            // the stored bytes: 0xE4 is printed as U+00E4 and returns as 0xE4.
            EXPECT_EQ(value.toString().toLatin1().toStdString(), record.*field.Text);
        }
    }
}

TEST(WriterRoundTrip, InspectJsonShowsEveryField)
{
    ScratchFolder folder;
    const std::string path = folder.File("full.scr");
    pack::WritePackage(FullDescription(), path);
    // The JSON is compared with what ReadPackage returns rather than with the description, so
    // offsets, sizes and counts set by the writer are covered too.
    const PackageContents c = ReadPackage(path);
    const QJsonObject json = InspectJson(path);

    ExpectJsonRecord(json["trailer"].toObject(), c.Trailer, TrailerFields(), "trailer");
    const QJsonObject texts = json["texts"].toObject();
    EXPECT_EQ(texts.size(), 11);
    EXPECT_EQ(texts["Translations"].toString().toLatin1().toStdString(), c.Texts.Translations);
    EXPECT_EQ(texts["SaverName"].toString(), QString::fromLatin1("SaverName #0\xE4"));
    EXPECT_FALSE(texts.contains("Unused3"));

    // Works for the different record types because the field table is passed in beside the
    // records. The ASSERT leaves just the lambda, so a table of the wrong length does not keep the
    // next ones from being checked. Records are traced as "items0", "items1" and so on.
    auto checkTable = [&](const char* key, const auto& records, auto fields) {
        const QJsonArray array = json[key].toArray();
        ASSERT_EQ(array.size(), qsizetype(records.size())) << key;
        for (std::size_t i = 0; i < records.size(); ++i)
            ExpectJsonRecord(array[qsizetype(i)].toObject(), records[i], fields, key + std::to_string(i));
    };
    checkTable("items", c.Items, SaverItemFields());
    checkTable("melodies", c.Melodies, SaverItemFields());
    checkTable("masks", c.Masks, MaskRecordFields());
    checkTable("sounds", c.EnterSounds, EnterSoundRecordFields());
    checkTable("named", c.Named, NamedDataEntryFields());

    const std::string listing = RunCommand({"inspect", path}, 0);
    // The search text has no closing quote because the filled value may go on after this
    // beginning.
    EXPECT_NE(listing.find("RssFontName = \"RssFontName1"), std::string::npos);
    EXPECT_NE(listing.find("\"o:cld:marginbott\""), std::string::npos);
}

TEST(PackCommand, DamagedFileReportsTheReadersError)
{
    ScratchFolder folder;
    pack::PackageDescription d;
    // The override puts a false count into the trailer although the description has no items. The
    // reader has to notice that such a table cannot be there, and its message must reach the error
    // stream.
    d.TrailerOverrides["ItemCount"] = INT32_MAX;
    const std::string path = folder.File("damaged.scr");
    pack::WritePackage(d, path);
    std::string errors;
    RunCommand({"inspect", "--json", path}, 1, &errors);
    EXPECT_NE(errors.find("item table"), std::string::npos) << errors;
    RunCommand({"inspect", folder.File("missing.scr")}, 1, &errors);
    RunCommand({"inspect"}, 2);
    RunCommand({"frobnicate"}, 2);
}

// Supplies small files for manifests to name. Their contents are plain words, not real pictures or
// sounds, so building must not depend on decoding them. The engine's 100 bytes give the package
// start that BuildsWhatItDescribes expects.
class Manifest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::WriteBytes(m_folder.File("photo.jpg"), BytesOf("jpeg bytes"));
        testing::WriteBytes(m_folder.File("tune.mp3"), BytesOf("mp3 bytes"));
        testing::WriteBytes(m_folder.File("logo.png"), BytesOf("png bytes"));
        testing::WriteBytes(m_folder.File("preview.bmp"), BytesOf("BM preview"));
        testing::WriteBytes(m_folder.File("click.wav"), BytesOf("RIFF"));
        testing::WriteBytes(m_folder.File("clock.png"), BytesOf("clock face"));
        testing::WriteBytes(m_folder.File("lang.txt"), BytesOf("Screen Saver\r\nClose=Zu"));
        testing::WriteBytes(m_folder.File("engine"), Bytes(100, 0x7F));
    }

    // Uses the same file name each time, so a new manifest replaces the one before it. It lies
    // beside the files from SetUp, which manifests name without a folder.
    std::string WriteManifest(const std::string& json)
    {
        const std::string path = m_folder.File("manifest.json");
        testing::WriteBytes(path, BytesOf(json));
        return path;
    }

    ScratchFolder m_folder;
};

TEST_F(Manifest, BuildsWhatItDescribes)
{
    const std::string manifest = WriteManifest(R"({
      "trailer": {"Seconds": 7, "Loop": true, "Mute": 0, "EffectSpeed": 3, "RssFontName": "DejaVu Sans",
                  "BackgroundColor": 4294967295, "ZoomPan": 1},
      "texts": {"SaverName": "Demo Saver", "Effects": "\u0001\u0005", "Translations": {"file": "lang.txt"},
                "Unused16": "A"},
      "previewImage": {"file": "preview.bmp"},
      "logo": {"file": "logo.png", "compressed": true},
      "items": [{"file": "photo.jpg", "compressed": true, "Caption": "Hello", "DurationSeconds": 4},
                {"file": "photo.jpg", "Type": ".SWF", "Size": 99}],
      "melodies": [{"file": "tune.mp3"}],
      "masks": [{"file": "clock.png", "Kind": 1}],
      "sounds": [{"file": "click.wav", "compressed": true}],
      "named": [{"name": "o:clock", "integer": 1}, {"name": "o:clock:face", "file": "clock.png"},
                {"name": "note", "text": "hi", "padName": true}]
    })");
    const std::string out = m_folder.File("out.scr");
    RunCommand({"build", manifest, "-o", out, "--engine", m_folder.File("engine")}, 0);

    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // The output must be executable by its owner, as it starts with the engine's bytes.
    EXPECT_NE(info.st_mode & 0100, 0u);

    // The named lookups further down go through this reader, so its trailer and then its named
    // data directory are loaded first. ReadPackage returns plain contents and is used for the
    // rest.
    PackageReader reader(out);
    reader.ReadTrailer();
    reader.ReadNamedDataDirectory();
    const PackageContents c = ReadPackage(out);
    EXPECT_EQ(c.PackageStart, 100);
    EXPECT_EQ(c.Trailer.Seconds, 7);
    EXPECT_EQ(c.Trailer.Loop, 1);
    EXPECT_EQ(c.Trailer.Mute, 0);
    EXPECT_EQ(c.Trailer.ZoomPan, 1);
    // The manifest gives 4294967295, which has all 32 bits set. The field is a signed 32-bit
    // number, so the same bits read back as -1.
    EXPECT_EQ(c.Trailer.BackgroundColor, -1);
    EXPECT_EQ(c.Trailer.RssFontName, "DejaVu Sans");
    // The manifest gives no type for the logo; it is taken from the file name and put in upper
    // case.
    EXPECT_EQ(c.Trailer.LogoType, ".PNG");
    EXPECT_EQ(c.Texts.SaverName, "Demo Saver");
    EXPECT_EQ(c.Texts.Effects, "\x01\x05");
    EXPECT_EQ(c.Texts.Translations, "Screen Saver\r\nClose=Zu");
    EXPECT_EQ(c.Texts.Unused16, "A");
    ASSERT_EQ(c.Items.size(), 2u);
    EXPECT_EQ(c.Items[0].Type, ".JPG");
    EXPECT_EQ(c.Items[0].Caption, "Hello");
    EXPECT_EQ(c.Items[0].DurationSeconds, 4);
    // SizeMode is not in the manifest, so this is the default for an item, which is -1 and not 0.
    EXPECT_EQ(c.Items[0].SizeMode, -1);
    EXPECT_GT(c.Items[0].CompressedSize, 0);
    // A type given in the manifest wins over the one from the file name, which would be ".JPG". In
    // the same way the given size of 99 stands although photo.jpg has 10 bytes.
    EXPECT_EQ(c.Items[1].Type, ".SWF");
    EXPECT_EQ(c.Items[1].Size, 99);  // written as given
    EXPECT_EQ(c.Melodies[0].Type, ".MP3");
    EXPECT_EQ(c.Masks[0].Kind, 1);
    EXPECT_EQ(c.EnterSounds[0].Ext, ".WAV");
    std::int32_t clock = 0;
    EXPECT_TRUE(reader.ReadNamedInteger(clock, "o:clock"));
    EXPECT_EQ(clock, 1);
    std::string face;
    EXPECT_TRUE(reader.ReadNamedString(face, "o:clock:face"));
    EXPECT_EQ(face, "clock face");
    EXPECT_EQ(ReadPreviewPicture(out), BytesOf("BM preview"));
}

TEST_F(Manifest, MistakesAreNamed)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"trailer": {"Secondz": 5}})", "trailer.Secondz: unknown key"},
        {R"({"itemz": []})", "itemz: unknown key"},
        {R"({"items": [{"file": "photo.jpg", "Captoin": "x"}]})", "items[0].Captoin: unknown key"},
        {R"({"items": [{"file": "nothere.jpg"}]})", "items[0].file: no such file"},
        {R"({"trailer": {"Seconds": "ten"}})", "trailer.Seconds: expected a number"},
        {R"({"trailer": {"Loop": 256}})", "trailer.Loop: expected an integer"},
        {R"({"trailer": {"Seconds": 1.5}})", "trailer.Seconds: expected an integer"},
        {R"({"trailer": {"LogoType": ".JPEG2"}})", "trailer.LogoType: longer than 5"},
        {R"({"texts": {"SaverName": "\ud83d\ude00"}})", "texts.SaverName: character U+1F600 is not in the Windows-1252"},
        {R"({"named": [{"name": "a", "integer": 1, "text": "b"}]})", "named[0]: give exactly one"},
        {R"({"logo": {"file": "logo.png", "compresed": true}})", "logo.compresed: unknown key"},
        {R"([1, 2])", "must be one JSON object"},
        {R"({"trailer": )", "manifest.json:1:13: expected"},
    };
    for (const auto& [json, message] : cases) {
        const std::string manifest = WriteManifest(json);
        std::string errors;
        RunCommand({"build", manifest, "-o", m_folder.File("bad.scr")}, 1, &errors);
        EXPECT_NE(errors.find(message), std::string::npos) << json << "\n" << errors;
    }
    // The manifest on disk is still the broken one from the last case, yet the status is 2 and not
    // 1: the missing output argument is noticed before the manifest is judged.
    RunCommand({"build", m_folder.File("manifest.json")}, 2);
}

TEST(Preview, ReadsOnlyTheTrailerAndTheBlock)
{
    ScratchFolder folder;
    pack::PackageDescription d;
    d.FlashRuntime = {BytesOf("flash"), false};
    d.PreviewImage = {BytesOf("BM picture"), false};
    d.TrailerOverrides["ItemCount"] = INT32_MAX;  // tables the preview must not touch
    const std::string path = folder.File("preview.scr");
    pack::WritePackage(d, path);
    EXPECT_EQ(ReadPreviewPicture(path), BytesOf("BM picture"));

    // The extracted picture gets a fixed name in a temp folder, whatever the package is called.
    const std::string file = ExtractPreviewPicture(path);
    EXPECT_EQ(file, folder.Path() + "/temp/SSIMG.BMP");
    EXPECT_EQ(testing::ReadBytes(file), BytesOf("BM picture"));

    // From here on the same path is overwritten with files that have no usable preview: a package
    // without one, and bytes that are no package. Both give an empty result instead of an
    // exception.
    pack::PackageDescription none;
    pack::WritePackage(none, path);
    EXPECT_TRUE(ReadPreviewPicture(path).empty());
    EXPECT_TRUE(ExtractPreviewPicture(path).empty());
    testing::WriteBytes(path, Bytes(2000, 1));
    EXPECT_TRUE(ReadPreviewPicture(path).empty());

    // The trailer claims a preview of INT32_MAX bytes while the file holds one. The claimed size
    // must be checked against the file, and the result is again empty.
    pack::PackageDescription hostile;
    hostile.PreviewImage = {BytesOf("x"), false};
    hostile.TrailerOverrides["PreviewImageSize"] = INT32_MAX;
    pack::WritePackage(hostile, path);
    EXPECT_TRUE(ReadPreviewPicture(path).empty());
}

}  // namespace
}  // namespace lumivane

namespace lumivane {
namespace {

TEST(WriterHelpers, PicturesAndTypes)
{
    for (const char* format : {"PNG", "BMP"}) {
        // The colour is in QImage's ARGB order: alpha FF, red 10, green 20, blue 30. It is opaque,
        // so it must come back the same from both formats.
        const pack::Bytes encoded = pack::MakePicture(7, 5, 0xFF102030, format);
        QImage image;
        ASSERT_TRUE(image.loadFromData(encoded.data(), int(encoded.size()))) << format;
        EXPECT_EQ(image.size(), QSize(7, 5));
        EXPECT_EQ(image.pixel(3, 2), 0xFF102030u) << format;
    }
    // Only a dot in the last part of the path starts a type. The one in the folder name
    // "photos.v2" must not count, or the second call would return something other than an empty
    // text.
    EXPECT_EQ(pack::TypeFromFileName("photos.v2/a.jpeg"), ".JPEG");
    EXPECT_EQ(pack::TypeFromFileName("photos.v2/noextension"), "");
    // Even empty input gives some bytes, because a deflate stream needs its end marker. A
    // compressed empty block therefore still has a stored size above zero.
    EXPECT_EQ(pack::Deflate({}).size() > 0, true);
}

}  // namespace
}  // namespace lumivane
