#include "config/RecordText.h"

#include "config/AuthenticationConfiguration.h"
#include "config/FileConfiguration.h"
#include "config/FolderConfiguration.h"
#include "config/ProductConfiguration.h"
#include "config/RecordColumns.h"
#include "config/ScheduleEntry.h"
#include "config/ServerConfiguration.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QVariantMap>

#include <utility>

namespace record_text_test {
namespace {

using namespace sync::config;
using namespace tandry::test;

template <class Record>
void Set(Record& record, char const* column, QVariant const& value)
{
    ASSERT_TRUE(FindRecordColumn<Record>(QLatin1String(column))->Set(record, value));
}

TEST(RecordText, NamesTheKindAndEveryColumn)
{
    ScheduleEntry schedule;
    schedule.setFolderConfigId(4);
    schedule.setStartTime(QDateTime(QDate(2024, 7, 3), QTime(12, 0, 0, 250)));
    EXPECT_EQ(RecordText(schedule),
              "ScheduleEntry(id=-1, folderConfigurationId=4, startTime=2024-07-03T12:00:00.250, expireTime=none, "
              "syncScheduleType=0, syncInterval=30)"_q);
}

TEST(RecordText, NumbersHaveTheirNames)
{
    FolderConfiguration folder;
    folder.setSyncStatus(FolderStatusOutOfSync);
    folder.setPrivileges(FolderPrivileges(FolderPrivilegeView | 64));
    QString const text = RecordText(folder);
    EXPECT_TRUE(text.contains("syncStatus=2 (out of sync), "_q)) << qPrintable(text);
    EXPECT_TRUE(text.contains("privileges=65 (view, 64), "_q)) << qPrintable(text);
    EXPECT_TRUE(text.contains("syncDriveType=0, "_q)) << qPrintable(text);
}

TEST(RecordText, TextsAreQuoted)
{
    FolderConfiguration folder;
    folder.setName("a\"b\nc"_q);
    EXPECT_TRUE(RecordText(folder).contains("name=\"a\\\"b\\nc\", "_q)) << qPrintable(RecordText(folder));
}

TEST(RecordText, SecretsAreHidden)
{
    AuthenticationConfiguration account;
    account.setPassword("Marker"_q);
    ProductConfiguration product;
    product.setConsumerSecret("Marker"_q);
    for (auto const& [text, hidden] : {std::pair(RecordText(account), ", encryptedPassword=***, "_q),
                                       std::pair(RecordText(product), "consumerSecret=***, "_q)}) {
        EXPECT_TRUE(text.contains(hidden)) << qPrintable(text);
        EXPECT_FALSE(text.contains("Marker"_q)) << qPrintable(text);
    }
}

TEST(RecordText, PasswordInAUrlIsHidden)
{
    ServerConfiguration server;
    server.setDavUrl("https://ada:Mar:k@er@files.example.org:8443/dav"_q);
    server.setWebServiceUrl("https://files.example.org:8443/a@b"_q);
    server.setAlias("ada:Marker@files"_q);
    QString const text = RecordText(server);
    EXPECT_TRUE(text.contains("davUrl=\"https://ada:***@files.example.org:8443/dav\""_q)) << qPrintable(text);
    EXPECT_TRUE(text.contains("webServiceUrl=\"https://files.example.org:8443/a@b\""_q)) << qPrintable(text);
    EXPECT_TRUE(text.contains("alias=\"ada:***@files\""_q)) << qPrintable(text);
}

TEST(RecordText, TokenInAUrlIsHidden)
{
    ServerConfiguration server;
    server.setDavUrl("https://Marker@files.example.org/dav?user=ada"_q);
    server.setWebServiceUrl("https://files.example.org/api?v=2&token=Marker#top"_q);
    FolderConfiguration folder;
    folder.setName("why? ada@example.org #2"_q);
    QString const text = RecordText(server);
    EXPECT_TRUE(text.contains("davUrl=\"https://***@files.example.org/dav?***\""_q)) << qPrintable(text);
    EXPECT_TRUE(text.contains("webServiceUrl=\"https://files.example.org/api?***\""_q)) << qPrintable(text);
    EXPECT_TRUE(RecordText(folder).contains("name=\"why? ada@example.org #2\""_q)) << qPrintable(RecordText(folder));
}

TEST(RecordText, ValuesOfPropertiesAreLeftOut)
{
    FileConfiguration file;
    file.nameValueProperties = {{"Token"_q, "Marker"_q}, {"View"_q, "list"_q}};
    QString const text = RecordText(file);
    EXPECT_TRUE(text.contains("nameValueProperties={Token, View}, "_q)) << qPrintable(text);
    EXPECT_FALSE(text.contains("Marker"_q)) << qPrintable(text);
}

TEST(RecordText, LinksOfAFileHaveTheFormOfALink)
{
    FileLink link;
    link.fileId = 7;
    link.path = "figure.png"_q;
    FileConfiguration file;
    file.fileLinks = {link};
    file.fileDate = QDateTime(QDate(2024, 7, 3), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(RecordText(link), "FileLink(fileId=7, path=\"figure.png\", refId=\"\", serverFileId=\"\")"_q);
    EXPECT_TRUE(RecordText(file).endsWith("fileLinks=[%1], fileDate=2024-07-03T12:00:00.000Z)"_q.arg(RecordText(link))))
        << qPrintable(RecordText(file));
}

TEST(RecordText, DebugStreamPrintsItAndKeepsItsSettings)
{
    FileLink const link;
    QString text;
    QDebug(&text) << link << "next"_q;
    EXPECT_EQ(text.trimmed(), RecordText(link) + " \"next\""_q);
    text.clear();
    QDebug(&text) << AuthenticationConfiguration() << FileConfiguration() << FolderConfiguration()
                  << ProductConfiguration() << ScheduleEntry() << ServerConfiguration();
    EXPECT_EQ(text.count("(id=-1, "_q), 6) << qPrintable(text);
}

TEST(ValueNamesOfColumns, AreThoseOfTheEnumerations)
{
    ValueNames const status = FindRecordColumn<FileConfiguration>("syncStatus"_q)->valueNames();
    EXPECT_FALSE(status.areBits());
    EXPECT_EQ(status.Of(FileSyncStatusNotSynced), QStringList("not synced"_q));
    EXPECT_EQ(status.Of(3), QStringList("link discovered"_q));
    EXPECT_EQ(status.Of(7), QStringList());

    ValueNames const rights = FindRecordColumn<FolderConfiguration>("privileges"_q)->valueNames();
    EXPECT_TRUE(rights.areBits());
    EXPECT_EQ(rights.Of(0), QStringList("none"_q));
    EXPECT_EQ(rights.Of(9), QStringList({"view"_q, "delete"_q}));
    EXPECT_EQ(rights.Of(96), QStringList("96"_q));
    EXPECT_EQ(rights.Of(-1), QStringList({"view"_q, "download"_q, "update"_q, "delete"_q, "share"_q, "4294967264"_q}));

    EXPECT_TRUE(FindRecordColumn<FolderConfiguration>("syncDriveType"_q)->valueNames().isEmpty());
    EXPECT_TRUE(FindRecordColumn<FolderConfiguration>("name"_q)->valueNames().isEmpty());
}

} // namespace
} // namespace record_text_test
