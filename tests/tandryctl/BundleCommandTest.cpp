#include "ToolFixture.h"

#include "support/FolderContents.h"
#include "support/RawStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>

using namespace tandryctl::test;
using tandry::test::RawStore;

namespace {

class BundleCommandTest : public ToolTest
{
protected:
    void SetUp() override { Init(); }

    void Sql(QString const& statements) { RawStore(StorePath()).Run(statements); }

    /// Writes a bundle and unpacks it into a folder of its name.
    void Bundle(QString const& name)
    {
        RunResult const ran = Run({"bundle"_q, At(name + ".tar"_q)});
        ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
        MakeDirectory(name);
        QProcess tar;
        tar.start("tar"_q, {"-xf"_q, At(name + ".tar"_q), "-C"_q, At(name)});
        ASSERT_TRUE(tar.waitForFinished(TimeoutMsec));
        ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().constData();
    }

    QJsonArray JsonIn(QString const& file) { return QJsonDocument::fromJson(tandry::test::ReadFile(At(file))).array(); }

    /// Returns all values of a column in the order of the ids.
    static QStringList Texts(QString const& store, char const* column, char const* table)
    {
        QStringList texts;
        RawStore raw(store);
        for (auto const& row :
             raw.Rows("SELECT %1 FROM %2 ORDER BY id"_q.arg(QLatin1String(column), QLatin1String(table))))
            texts.append(row.first().toString());
        return texts;
    }
};

} // namespace

TEST_F(BundleCommandTest, HasNoTextOfAnyColumn)
{
    // A word in every column of every table, in the forms in which it may come: in a path, in another case, composed
    // and decomposed, in documents that are whole, broken or of others, and as bytes.
    QStringList const forms{
        "'canary'"_q,
        "'/Canary/x.CANARY/'"_q,
        "'canary' || char(233)"_q,
        "'canarye' || char(769)"_q,
        "'<NameValueXml><canary><![CDATA[canary]]></canary></NameValueXml>'"_q,
        "'<FileLinks FileDate=\"\"><FileLink FileId=\"1\" RefId=\"canary\" ServerFileId=\"canary\" Path=\"/canary\"/></FileLinks>'"_q,
        "'<canary'"_q,
        "x'63616e617279'"_q,
        "'https://canary:canary@canary.example/canary?canary'"_q,
        "'canary.{SyncTemp}canary'"_q,
    };
    int columns = 0;
    {
        RawStore raw(StorePath());
        for (auto const& table :
             raw.Rows("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'"_q)) {
            for (auto const& column : raw.Rows(
                     "SELECT name FROM pragma_table_info('%1') WHERE name <> 'id'"_q.arg(table.first().toString()))) {
                ++columns;
                for (QString const& form : forms)
                    raw.Run("INSERT INTO %1 (%2) VALUES (%3)"_q.arg(
                        table.first().toString(), column.first().toString(), form));
            }
        }
    }
    EXPECT_GT(columns, 100);
    Bundle("canary"_q);

    QStringList const files = QDir(At("canary")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"doctor.json"_q, "stat.json"_q, "store.db"_q, "versions.json"_q}));
    QByteArray const needle = "canary";
    QByteArray wide;
    for (char const letter : needle)
        (wide += letter) += '\0';
    QByteArray const bytes = tandry::test::ReadFile(At("canary.tar"));
    EXPECT_GT(bytes.size(), 100'000);
    EXPECT_FALSE(bytes.toLower().contains(needle));
    EXPECT_FALSE(bytes.toLower().contains(wide));
    EXPECT_FALSE(bytes.toLower().contains(needle.toHex()));
    EXPECT_FALSE(bytes.contains(needle.toBase64().chopped(2)));
    EXPECT_EQ(RawStore(At("canary/store.db")).Count("FileConfiguration"_q), 23 * forms.size());
}

TEST_F(BundleCommandTest, GivesTheSameTextTheSamePseudonymInOneBundleOnly)
{
    Sql("INSERT INTO FolderConfiguration (id, name, clientPath, serverPath) VALUES "
        "(5, 'docs', '/home/docs', 'docs/../x/'), (9, '', NULL, '/'), (10, 'docs', '/home', '/docs/home');"_q);
    Bundle("one"_q);
    Bundle("two"_q);
    QStringList const names = Texts(At("one/store.db"), "name", "FolderConfiguration");
    QStringList const paths = Texts(At("one/store.db"), "clientPath", "FolderConfiguration");
    QString const docs = names.at(0);
    QString const home = paths.at(2);
    EXPECT_EQ(docs.size(), 16);
    EXPECT_EQ(names, (QStringList{docs, ""_q, docs}));
    EXPECT_EQ(paths, (QStringList{home + "/"_q + docs, QString(), home}));
    QStringList const serverPaths = Texts(At("one/store.db"), "serverPath", "FolderConfiguration");
    EXPECT_TRUE(serverPaths.at(0).startsWith(docs + "/../"_q)) << serverPaths.at(0).toStdString();
    EXPECT_TRUE(serverPaths.at(0).endsWith(QLatin1Char('/')));
    EXPECT_EQ(serverPaths.mid(1), (QStringList{"/"_q, "/"_q + docs + home}));
    RawStore one(At("one/store.db"));
    EXPECT_EQ(one.Value("SELECT min(id) || ',' || max(id) FROM FolderConfiguration WHERE clientPath IS NOT NULL"_q),
              "5,10"_q);
    EXPECT_EQ(one.Value("SELECT typeof(name) || typeof(clientPath) FROM FolderConfiguration WHERE id = 9"_q),
              "textnull"_q);

    EXPECT_NE(Texts(At("two/store.db"), "name", "FolderConfiguration").at(0), docs);
}

TEST_F(BundleCommandTest, KeepsClashesOfCaseAndUnicodeAndClassesOfLength)
{
    Sql("INSERT INTO ServerConfiguration (alias) VALUES ('straße'), ('Straße'), ('STRASSE'), ('caf' || char(233)), "
        "('cafe' || char(769)), ('Caf' || char(233)), ('%1'), ('%2'), ('readme');"_q.arg(
            QString(16, QLatin1Char('x')), QString(17, QLatin1Char('x'))));
    Bundle("b"_q);
    QStringList const names = Texts(At("b/store.db"), "alias", "ServerConfiguration");
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 9);
    EXPECT_EQ(names.at(0).toCaseFolded(), names.at(1).toCaseFolded());
    EXPECT_EQ(names.at(3).normalized(QString::NormalizationForm_C),
              names.at(4).normalized(QString::NormalizationForm_C));
    EXPECT_EQ(names.at(3), names.at(3).normalized(QString::NormalizationForm_C));
    EXPECT_EQ(names.at(4), names.at(4).normalized(QString::NormalizationForm_D));
    EXPECT_EQ(names.at(5).toCaseFolded(), names.at(3).toCaseFolded());
    EXPECT_EQ(names.at(6).size(), 16);
    EXPECT_EQ(names.at(7).size(), 32);
    EXPECT_EQ(names.at(8).size(), 16);
}

TEST_F(BundleCommandTest, KeepsNumbersTimesMarkersLinksAndBrokenDocuments)
{
    Sql("INSERT INTO FileConfiguration (id, name, size, lastModifiedDateTime, folderConfigurationId, fileLinks, "
        "nameValueProperties) VALUES (7, 'a.{SyncTemp}', 9007199254740993, 1500, 99, '<FileLinks FileDate=\"2026-01-02"
        "T03:04:05Z\">\n <FileLink FileId=\"7\" RefId=\"\" ServerFileId=\"s\" Path=\"/a\"/>\n</FileLinks>\n', '<broken');"_q);
    Bundle("b"_q);
    RawStore raw(At("b/store.db"));
    EXPECT_EQ(raw.Value("SELECT size || ' ' || lastModifiedDateTime || ' ' || folderConfigurationId FROM "
                        "FileConfiguration WHERE id = 7"_q),
              "9007199254740993 1500 99"_q);
    EXPECT_TRUE(raw.Value("SELECT name FROM FileConfiguration"_q).toString().endsWith(".{SyncTemp}"_q));
    QString const links = raw.Value("SELECT fileLinks FROM FileConfiguration"_q).toString();
    EXPECT_TRUE(links.contains("FileDate=\"2026-01-02T03:04:05Z\""_q)) << links.toStdString();
    EXPECT_TRUE(links.contains("FileId=\"7\""_q)) << links.toStdString();
    EXPECT_TRUE(links.contains("RefId=\"\""_q)) << links.toStdString();
    EXPECT_FALSE(links.contains("\"s\""_q)) << links.toStdString();

    QStringList codes;
    for (QJsonValue const finding : JsonIn("b/doctor.json"_q))
        codes.append(finding.toObject().value("code"_q).toString());
    EXPECT_TRUE(codes.contains("file-without-folder"_q)) << codes.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(codes.contains("document-broken"_q));
    EXPECT_FALSE(codes.contains("link-to-nothing"_q));
    QStringList expected;
    for (QJsonValue const finding : Run({"doctor"_q, "--json"_q}).json())
        expected.append(finding.toObject().value("code"_q).toString());
    EXPECT_EQ(codes, expected) << "as in the store itself";
}

TEST_F(BundleCommandTest, TellsSizesAndVersionsWithoutThePathOfTheStore)
{
    Bundle("b"_q);
    QJsonObject const stat = JsonIn("b/stat.json"_q).first().toObject();
    EXPECT_TRUE(stat.value("store"_q).isNull());
    EXPECT_EQ(stat.value("version"_q).toInt(), RawStore(StorePath()).Value("PRAGMA user_version"_q).toInt());
    EXPECT_FALSE(stat.value("objects"_q).toArray().isEmpty());
    QJsonObject const versions = JsonIn("b/versions.json"_q).first().toObject();
    EXPECT_EQ(versions.value("tandryctl"_q).toString(), QStringLiteral(TANDRYCTL_VERSION));
    EXPECT_EQ(versions.value("sqlite"_q).toString(),
              RawStore(StorePath()).Value("SELECT sqlite_version()"_q).toString());
    EXPECT_FALSE(tandry::test::ReadFile(At("b.tar")).contains(folder.path().toUtf8()));
}

TEST_F(BundleCommandTest, IsForItsOwnerOnlyAndReplacesNoFile)
{
    WriteFile("taken"_q, "mine");
    EXPECT_EQ(Run({"bundle"_q, At("taken")}).status, 1);
    EXPECT_EQ(tandry::test::ReadFile(At("taken")), "mine");
    EXPECT_EQ(Run({"bundle"_q, At("b.tar"), "--json"_q}).json().first().toObject().value("file"_q), At("b.tar"));
    QFile::Permissions const others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_FALSE(QFile::permissions(At("b.tar")) & others);
}
