#include "database/StoreError.h"
#include "interf/IQSqlDatabaseWrapper.h"
#include "postgres/ServerAddress.h"
#include "postgres/support/StoreFixture.h"
#include "support/Queries.h"

#include <atomic>
#include <thread>
#include <vector>

namespace postgres_opening_test {
namespace {

using namespace sync::database;
using namespace tandry::test;

class PostgresOpening : public StoreFixture
{
protected:
    void SetUp() override {} // the cases open the store

    void TearDown() override { store.reset(); }

    ServerRawStore Raw() const { return ServerRawStore(StorePath()); }

    /// The kind of the error with which opening fails; its text must contain these words.
    StoreErrorKind Refused(QString const& words, OpenMode mode = OpenMode::OpenOrCreate)
    {
        OpenOptions options;
        options.mode = mode;
        StoreError error;
        EXPECT_EQ(PostgresDatabaseFactory::Open(StorePath(), error, options), nullptr);
        EXPECT_TRUE(error.text.contains(words)) << error.text.toStdString();
        return error.kind;
    }

    QString Schema() const { return QStringLiteral("tandry_") + StorePath().section(QLatin1Char('='), -1); }
};

TEST_F(PostgresOpening, NewProfileIsFoundAgain)
{
    OpenStore();
    ASSERT_TRUE(AddServer(*store, QStringLiteral("a")));
    ReopenStore();
    EXPECT_EQ(CountServers(*store), 1);
}

TEST_F(PostgresOpening, ProfilesOfADatabaseAreApart)
{
    OpenStore();
    ASSERT_TRUE(AddServer(*store, QStringLiteral("a")));
    QString const other = PostgresServer::NewProfile();
    {
        auto const apart = PostgresDatabaseFactory::Open(PostgresServer::Shared().Uri(other));
        ASSERT_NE(apart, nullptr);
        EXPECT_EQ(CountServers(*apart), 0);
    }
    Raw().Run(QStringLiteral("DROP SCHEMA tandry_%1 CASCADE").arg(other));
}

TEST_F(PostgresOpening, EmptySchemaOfAnAdministratorIsFilled)
{
    Raw().Run(QStringLiteral("CREATE SCHEMA ") + Schema());
    OpenStore();
    EXPECT_TRUE(AddServer(*store, QStringLiteral("a")));
}

TEST_F(PostgresOpening, ThreadsThatCreateAProfileAtOnceAllGetIt)
{
    std::atomic<int> opened = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            auto const factory = PostgresDatabaseFactory::Open(StorePath());
            if (factory != nullptr && AddServer(*factory, QStringLiteral("a")))
                ++opened;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(opened, 4);
    OpenStore();
    EXPECT_EQ(CountServers(*store), 4);
    EXPECT_EQ(Single(*store, QStringLiteral("SELECT count(*) FROM Schedules")).toInt(), 1);
}

TEST_F(PostgresOpening, MissingProfileIsOnlyCreatedWhereTheOptionsSaySo)
{
    EXPECT_EQ(Refused(QStringLiteral("no such profile"), OpenMode::OpenExisting), StoreErrorKind::Other);
    EXPECT_EQ(Refused(QStringLiteral("no such profile"), OpenMode::ReadOnly), StoreErrorKind::Other);
    EXPECT_EQ(Raw().Value(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = '%1'").arg(Schema())), 0);
}

TEST_F(PostgresOpening, ReadOnlyStoreReadsAndRefusesToWrite)
{
    OpenStore();
    ASSERT_TRUE(AddServer(*store, QStringLiteral("a")));
    store.reset();
    OpenOptions options;
    options.mode = OpenMode::ReadOnly;
    OpenStore(options);
    EXPECT_EQ(CountServers(*store), 1);
    EXPECT_FALSE(AddServer(*store, QStringLiteral("b")));
    ASSERT_TRUE(store->LastError());
    EXPECT_EQ(store->LastError()->kind, StoreErrorKind::ReadOnly);
    EXPECT_FALSE(store->CreateDatabase()->transaction());
    EXPECT_EQ(CountServers(*store), 1);
}

TEST_F(PostgresOpening, StateShowsNothingThatIsWrittenLater)
{
    OpenStore();
    ASSERT_TRUE(AddServer(*store, QStringLiteral("a")));
    StoreError error;
    auto const state = PostgresDatabaseFactory::OpenState(StorePath(), error);
    ASSERT_NE(state, nullptr) << error.text.toStdString();
    ASSERT_TRUE(AddServer(*store, QStringLiteral("b")));
    EXPECT_EQ(CountServers(*state), 1);
    EXPECT_FALSE(AddServer(*state, QStringLiteral("c")));
    std::thread([&] {
        EXPECT_FALSE(Execute(*state, QStringLiteral("SELECT id FROM ServerConfiguration")))
            << "another connection would show a later state";
    }).join();
    Raw().Run(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                             "WHERE application_name = 'tandry' AND state = 'idle in transaction'"));
    EXPECT_FALSE(Execute(*state, QStringLiteral("SELECT id FROM ServerConfiguration")));
    EXPECT_EQ(CountServers(*store), 2);
}

TEST_F(PostgresOpening, StateOfAMissingProfileIsRefusedAndNothingIsCreated)
{
    StoreError error;
    EXPECT_EQ(PostgresDatabaseFactory::OpenState(StorePath(), error), nullptr);
    EXPECT_TRUE(error.text.contains(QStringLiteral("no such profile"))) << error.text.toStdString();
}

TEST_F(PostgresOpening, SchemaOfAnotherProgramIsRefusedAndStaysAsItIs)
{
    Raw().Run(QStringLiteral("CREATE SCHEMA %1; CREATE TABLE %1.ServerConfiguration (id integer)").arg(Schema()));
    EXPECT_EQ(Refused(QStringLiteral("is no store")), StoreErrorKind::Damaged);
    EXPECT_EQ(Raw().Value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = '%1'").arg(Schema())), 1);
}

TEST_F(PostgresOpening, SchemaWithoutTablesThatHoldsSomethingElseIsRefusedAndStaysAsItIs)
{
    Raw().Run(QStringLiteral("CREATE SCHEMA %1; CREATE FUNCTION %1.f() RETURNS integer LANGUAGE sql AS 'SELECT 1'")
                  .arg(Schema()));
    EXPECT_EQ(Refused(QStringLiteral("function f")), StoreErrorKind::Damaged);
    EXPECT_EQ(Raw().Value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = '%1'").arg(Schema())), 0);
}

TEST_F(PostgresOpening, ProfileOfANewerProgramIsRefused)
{
    OpenStore();
    store.reset();
    Raw().Run(QStringLiteral("UPDATE tandry_version SET version = version + 1"));
    EXPECT_EQ(Refused(QStringLiteral("newer program")), StoreErrorKind::NewerVersion);
}

TEST_F(PostgresOpening, ProfileWithoutAVersionIsRefused)
{
    OpenStore();
    store.reset();
    Raw().Run(QStringLiteral("DELETE FROM tandry_version"));
    EXPECT_EQ(Refused(QStringLiteral("no valid version")), StoreErrorKind::Damaged);
    Raw().Run(QStringLiteral("DROP TABLE tandry_version"));
    EXPECT_EQ(Refused(QStringLiteral("no table tandry_version")), StoreErrorKind::Damaged);
}

TEST_F(PostgresOpening, ProfileThatLacksSomethingOrHoldsMoreIsRefused)
{
    struct Change
    {
        char const* make;
        char const* undo;
        char const* named;
    };
    OpenStore();
    store.reset();
    for (Change const& change : {
             Change{
                 "ALTER TABLE Schedules RENAME TO Elsewhere", "ALTER TABLE Elsewhere RENAME TO Schedules", "elsewhere"},
             Change{"ALTER TABLE Schedules ADD extra integer", "ALTER TABLE Schedules DROP extra", "schedules.extra"},
             Change{"CREATE VIEW looker AS SELECT 1", "DROP VIEW looker", "looker"},
             Change{"CREATE INDEX more ON Schedules (syncInterval)", "DROP INDEX more", "more"},
             Change{"ALTER TABLE Schedules ALTER syncInterval SET DEFAULT 7",
                    "ALTER TABLE Schedules ALTER syncInterval DROP DEFAULT",
                    "schedules.syncinterval"},
             Change{"ALTER TABLE Schedules ADD CONSTRAINT c CHECK (syncInterval > 0)",
                    "ALTER TABLE Schedules DROP CONSTRAINT c",
                    "constraint c"},
             Change{"CREATE FUNCTION f() RETURNS integer LANGUAGE sql AS 'SELECT 1'", "DROP FUNCTION f", "function f"},
             Change{"CREATE RULE r AS ON DELETE TO Schedules DO INSTEAD NOTHING", "DROP RULE r ON Schedules", "rule r"},
             Change{"ALTER TABLE Schedules ENABLE ROW LEVEL SECURITY",
                    "ALTER TABLE Schedules DISABLE ROW LEVEL SECURITY",
                    "schedules with row security"},
         }) {
        Raw().Run(QString::fromUtf8(change.make));
        EXPECT_EQ(Refused(QString::fromUtf8(change.named)), StoreErrorKind::Damaged) << change.make;
        Raw().Run(QString::fromUtf8(change.undo));
    }
    // A dropped column leaves its place behind, which tells nothing of the rows.
    OpenStore();
}

TEST_F(PostgresOpening, MissingIndexIsNoReasonToRefuse)
{
    OpenStore();
    store.reset();
    Raw().Run(QStringLiteral("DROP INDEX FolderConfiguration_root"));
    OpenStore();
}

TEST_F(PostgresOpening, ServerThatAcknowledgesCommitsTooEarlyIsRefusedUnlessTold)
{
    QString const late = StorePath() + QStringLiteral("&options=-csynchronous_commit%3Doff");
    QString error;
    EXPECT_EQ(PostgresDatabaseFactory::Open(late, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("synchronous_commit is off"))) << error.toStdString();
    EXPECT_NE(PostgresDatabaseFactory::Open(late + QStringLiteral("&tandry_synchronous_commit=any")), nullptr);
    OpenOptions options;
    options.mode = OpenMode::ReadOnly;
    EXPECT_NE(PostgresDatabaseFactory::Open(late, nullptr, options), nullptr);
}

TEST_F(PostgresOpening, EachConnectionIsRefusedWhereTheServerAcknowledgesCommitsTooEarly)
{
    QString const database = QStringLiteral("early_commits");
    Raw().Run(QStringLiteral("CREATE DATABASE ") + database);
    QString const uri = StorePath().replace(QStringLiteral("/postgres?"), QStringLiteral("/%1?").arg(database));
    auto const opened = PostgresDatabaseFactory::Open(uri);
    ASSERT_NE(opened, nullptr);
    Raw().Run(QStringLiteral("ALTER DATABASE %1 SET synchronous_commit TO off").arg(database));
    std::thread([&] {
        EXPECT_FALSE(AddServer(*opened, QStringLiteral("a")));
        ASSERT_TRUE(opened->LastError());
        EXPECT_TRUE(opened->LastError()->text.contains(QStringLiteral("synchronous_commit is off")))
            << opened->LastError()->text.toStdString();
    }).join();
    EXPECT_EQ(CountServers(*opened), 0);
}

TEST_F(PostgresOpening, NoErrorContainsThePassword)
{
    QString const secret = QStringLiteral("hunter2");
    for (char const* uri : {"postgresql://u:hunter2@/db?host=/nowhere",
                            "postgresql:///db?host=/nowhere&password=hunter2",
                            "postgresql://u:hunter2@/db?host=/nowhere&unknown=1",
                            "postgresql://u:hunter2@/db?host=/nowhere&tandry_unknown=1",
                            "postgresql://u:hunter2@[::1/db",
                            "postgresql://u:hunter2@/db?host=/nowhere&tandry_profile=A",
                            "postgresql:///db?host=/nowhere&pass%77ord=hunter2",
                            "postgresql:///db?host=/nowhere&sslpassword=hunter2",
                            "postgresql://u:12/hunter2@localhost/db",
                            "postgresql://u:hunter2/12@localhost/db",
                            "postgresql://u:hunter2?12@localhost/db",
                            "postgresql://u:12@hunter2@localhost:1/db",
                            "postgresql://u:hunter2/db",
                            "POSTGRESQL://u:hunter2@localhost/db",
                            "host=/nowhere password=hunter2"}) {
        QString error;
        EXPECT_EQ(PostgresDatabaseFactory::Open(QString::fromUtf8(uri), &error), nullptr) << uri;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(secret)) << error.toStdString();
    }
}

TEST_F(PostgresOpening, UriWithAPasswordIsRecognised)
{
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u:p@host/db?tandry_profile=a")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u@host/db?password=p")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u:p@host/db?unknown=a")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://host/db?unknown=a&password=p")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u@host/db?sslpassword=p")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://host/db?pass%77ord=p")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://host/db?unknown=a&pass%77ord=p")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u:1/p@host/db")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("POSTGRESQL://u:p@host/db")));
    EXPECT_TRUE(PostgresDatabaseFactory::HasPassword(QStringLiteral("host=h password = p")));
    EXPECT_FALSE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u@host/db?passfile=/p")));
    EXPECT_FALSE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u@h:1,i:2/db?host=@s,/r")));
    EXPECT_FALSE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u@host:5432/db?unknown=a")));
    EXPECT_FALSE(PostgresDatabaseFactory::HasPassword(QStringLiteral("postgresql://u@host/db?tandry_profile=a")));
    EXPECT_FALSE(PostgresDatabaseFactory::HasPassword(QStringLiteral("/home/user/store.db")));
}

TEST_F(PostgresOpening, MissingServerIsALostConnection)
{
    StoreError error;
    EXPECT_EQ(PostgresDatabaseFactory::Open(QStringLiteral("postgresql:///db?host=/nowhere"), error), nullptr);
    EXPECT_EQ(error.kind, StoreErrorKind::ConnectionLost);
    EXPECT_TRUE(error.text.contains(QStringLiteral("/nowhere"))) << error.text.toStdString();
}

/// The value of a parameter of the connection to a URI; empty if it has none.
QByteArray Parameter(char const* uri, QByteArray const& keyword)
{
    ServerAddress address;
    EXPECT_FALSE(ServerAddress::Parse(QString::fromUtf8(uri), address)) << uri;
    for (auto const& [key, value] : address.parameters) {
        if (key == keyword)
            return value;
    }
    return {};
}

TEST(PostgresUri, AnotherHostNeedsItsCertificateUnlessTheUriSaysOtherwise)
{
    qunsetenv("PGHOST");
    qunsetenv("PGHOSTADDR");
    EXPECT_EQ(Parameter("postgresql://db.example/x", "sslmode"), "verify-full");
    EXPECT_EQ(Parameter("postgresql://localhost,db.example/x", "sslmode"), "verify-full");
    EXPECT_EQ(Parameter("postgresql:///x?service=s", "sslmode"), "verify-full");
    EXPECT_EQ(Parameter("postgresql://db.example/x?sslmode=require", "sslmode"), "require");
    EXPECT_EQ(Parameter("postgresql://localhost/x", "sslmode"), "");
    EXPECT_EQ(Parameter("postgresql://127.0.0.1:5433/x", "sslmode"), "");
    EXPECT_EQ(Parameter("postgresql:///x?host=/run/postgresql", "sslmode"), "");
}

TEST(PostgresUri, HostsOfTheEnvironmentAndOfAServiceNeedTheirCertificatesToo)
{
    struct Row
    {
        char const* uri;
        char const* variable;
        char const* value;
        char const* mode;
    };
    for (Row const& row : {
             Row{"postgresql:///x", "PGHOST", "db.example", "verify-full"},
             Row{"postgresql:///x", "PGHOST", "/run/postgresql", ""},
             Row{"postgresql://localhost/x", "PGHOSTADDR", "192.0.2.1", "verify-full"},
             Row{"postgresql://db.example/x", "PGHOSTADDR", "127.0.0.1", ""},
             Row{"postgresql:///x?service=s", "PGHOST", "/run/postgresql", "verify-full"},
             Row{"postgresql://localhost/x", "PGSERVICE", "s", "verify-full"},
             Row{"postgresql://localhost/x?hostaddr=127.0.0.1", "PGSERVICE", "s", ""},
             Row{"postgresql://db.example/x", "PGSSLMODE", "disable", "verify-full"},
         }) {
        for (char const* variable : {"PGHOST", "PGHOSTADDR", "PGSERVICE", "PGSSLMODE"})
            qunsetenv(variable);
        qputenv(row.variable, row.value);
        EXPECT_EQ(Parameter(row.uri, "sslmode"), row.mode) << row.uri << ' ' << row.variable << '=' << row.value;
        qunsetenv(row.variable);
    }
}

TEST(PostgresUri, DefaultsNoticeAServerThatIsGoneUnlessTheUriSaysOtherwise)
{
    EXPECT_EQ(Parameter("postgresql://h/x", "connect_timeout"), "10");
    EXPECT_EQ(Parameter("postgresql://h/x?connect_timeout=3", "connect_timeout"), "3");
    EXPECT_EQ(Parameter("postgresql://h/x", "keepalives_idle"), "30");
}

TEST(PostgresUri, ProfileNamesTheSchema)
{
    ServerAddress address;
    ASSERT_FALSE(
        ServerAddress::Parse(QStringLiteral("postgresql://u@h:7/x?tandry_profile=a-b_1&sslmode=require"), address));
    EXPECT_EQ(address.schema, "tandry_a-b_1");
    EXPECT_EQ(address.name, QStringLiteral("postgresql://h:7/x (profile a-b_1)"));
    ServerAddress standard;
    ASSERT_FALSE(ServerAddress::Parse(QStringLiteral("postgresql://h/x"), standard));
    EXPECT_EQ(standard.schema, "tandry_default");
    for (char const* name : {"",
                             "A",
                             "a.b",
                             "a%22b",
                             "a%20b",
                             "a'b",
                             "a%00",
                             "%C3%A4",
                             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        ServerAddress other;
        EXPECT_TRUE(
            ServerAddress::Parse(QStringLiteral("postgresql://h/x?tandry_profile=") + QString::fromUtf8(name), other))
            << name;
    }
}

} // namespace
} // namespace postgres_opening_test
