#include "config/ServerConfiguration.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QMetaProperty>

#include <utility>

namespace {

using namespace tandry::test;
using sync::config::ServerConfiguration;

QString AliasOf(QString const& webServiceUrl)
{
    ServerConfiguration server;
    server.setWebServiceUrl(webServiceUrl);
    return server.getAlias();
}

TEST(ServerConfiguration, DefaultRecordStandsForNoRow)
{
    ServerConfiguration const server;
    EXPECT_EQ(server.getId(), -1);
    EXPECT_TRUE(server.getAlias().isEmpty());
    EXPECT_TRUE(server.getDavUrl().isNull());
    EXPECT_TRUE(server.getWebServiceUrl().isNull());
    EXPECT_TRUE(server.getBinaryDiffEncoder().isNull());
    EXPECT_EQ(server.parent(), nullptr);
}

TEST(ServerConfiguration, SettersKeepWhatTheyAreGiven)
{
    ServerConfiguration server;
    server.setId(-7);
    server.setAlias(" "_q);
    server.setDavUrl("https://dav.example//"_q);
    server.setWebServiceUrl("HTTPS://Web.Example/"_q);
    server.setBinaryDiffEncoder("Encoder"_q);
    EXPECT_EQ(server.getId(), -7);
    EXPECT_EQ(server.getAlias(), " "_q);
    EXPECT_EQ(server.getDavUrl(), "https://dav.example//"_q);
    EXPECT_EQ(server.getWebServiceUrl(), "HTTPS://Web.Example/"_q);
    EXPECT_EQ(server.getBinaryDiffEncoder(), "Encoder"_q);
}

TEST(ServerConfiguration, DerivedAliasIsNotKept)
{
    ServerConfiguration server;
    server.setWebServiceUrl("https://alpha.beta"_q);
    EXPECT_EQ(server.getAlias(), "alpha"_q);
    server.setWebServiceUrl("https://gamma.beta"_q);
    EXPECT_EQ(server.getAlias(), "gamma"_q);
}

TEST(ServerConfiguration, AliasThatWasSetTakesPrecedenceOverAnyUrl)
{
    ServerConfiguration server;
    server.setWebServiceUrl("https://alpha.beta"_q);
    server.setAlias("Office"_q);
    EXPECT_EQ(server.getAlias(), "Office"_q);
    server.setAlias("  "_q);
    EXPECT_EQ(server.getAlias(), "  "_q);
    server.setAlias(""_q);
    EXPECT_EQ(server.getAlias(), "alpha"_q);
    server.setAlias(QString());
    EXPECT_EQ(server.getAlias(), "alpha"_q);
}

TEST(ServerConfiguration, AliasIsNeverDerivedFromTheDavUrl)
{
    ServerConfiguration server;
    server.setDavUrl("https://alpha.beta"_q);
    EXPECT_TRUE(server.getAlias().isEmpty());
}

TEST(ServerConfiguration, PropertyAliasReadsTheDerivedAliasAfterAnEmptyOneWasWritten)
{
    ServerConfiguration server;
    server.setWebServiceUrl("https://alpha.beta"_q);
    EXPECT_TRUE(server.setProperty("Alias", ""_q));
    EXPECT_EQ(server.property("Alias").toString(), "alpha"_q);
}

TEST(ServerConfiguration, PropertyIdIsRefusedWhereSetIdWrites)
{
    ServerConfiguration server;
    EXPECT_FALSE(server.setProperty("Id", 5));
    EXPECT_EQ(server.getId(), -1);
    server.setId(5);
    EXPECT_EQ(server.property("Id").toInt(), 5);
}

TEST(ServerConfiguration, PropertiesAreReadAndWrittenByName)
{
    ServerConfiguration server;
    for (char const* name : {"Alias", "DavUrl", "WebServiceUrl", "BinaryDiffEncoder"}) {
        EXPECT_TRUE(server.setProperty(name, QString::fromUtf8(name)));
        EXPECT_EQ(server.property(name).toString(), QString::fromUtf8(name));
    }
    EXPECT_EQ(server.getAlias(), "Alias"_q);
    EXPECT_EQ(server.getDavUrl(), "DavUrl"_q);
    EXPECT_EQ(server.getWebServiceUrl(), "WebServiceUrl"_q);
    EXPECT_EQ(server.getBinaryDiffEncoder(), "BinaryDiffEncoder"_q);
}

TEST(ServerConfiguration, CopyAndAssignmentCarryAllFieldsAndNothingOfTheObject)
{
    QObject parent;
    ServerConfiguration source;
    source.setParent(&parent);
    source.setObjectName("source"_q);
    source.setProperty("dynamic", 1);
    source.setId(7);
    source.setAlias("alias"_q);
    source.setDavUrl("dav"_q);
    source.setWebServiceUrl("web"_q);
    source.setBinaryDiffEncoder("encoder"_q);

    ServerConfiguration const copy(source);
    ServerConfiguration assigned;
    assigned.setObjectName("assigned"_q);
    EXPECT_EQ(&(assigned = source), &assigned);
    for (ServerConfiguration const* server : {&copy, &std::as_const(assigned)}) {
        EXPECT_EQ(server->getId(), 7);
        EXPECT_EQ(server->getAlias(), "alias"_q);
        EXPECT_EQ(server->getDavUrl(), "dav"_q);
        EXPECT_EQ(server->getWebServiceUrl(), "web"_q);
        EXPECT_EQ(server->getBinaryDiffEncoder(), "encoder"_q);
        EXPECT_EQ(server->parent(), nullptr);
        EXPECT_FALSE(server->property("dynamic").isValid());
    }
    EXPECT_TRUE(copy.objectName().isEmpty());
    EXPECT_EQ(assigned.objectName(), "assigned"_q);
    source.setParent(nullptr);
}

struct AliasCase
{
    char const* name;
    char const* url;
    char const* alias;
};

class ServerAlias : public testing::TestWithParam<AliasCase>
{};

TEST_P(ServerAlias, IsTheAuthorityUpToItsFirstDot)
{
    EXPECT_EQ(AliasOf(QString::fromUtf8(GetParam().url)), QString::fromUtf8(GetParam().alias));
}

AliasCase const Aliases[] = {
    // Host names
    {"HostOfThreePieces", "https://alpha.beta.gamma", "alpha"},
    {"HostOfTwoPieces", "https://alpha.beta", "alpha"},
    {"HostOfOnePiece", "https://alpha", "alpha"},
    {"HostWithDotAtItsEnd", "https://alpha./", "alpha"},
    {"HostWithHyphen", "https://alpha-one.beta/", "alpha-one"},
    {"HostWithUnderscore", "https://alpha_one.beta/", "alpha_one"},
    {"HostInCapitals", "https://ALPHA.Beta/", "alpha"},
    // Ports
    {"PortBehindADottedHost", "https://alpha.beta.gamma:443/", "alpha"},
    {"PortBehindAPlainHost", "https://alpha:443/", "alpha:443"},
    {"PortZero", "https://alpha:0/", "alpha:0"},
    {"EmptyPort", "https://alpha:/", "alpha"},
    // User information
    {"UserBeforeADottedHost", "https://user@alpha.beta/", "user@alpha"},
    {"UserBeforeAPlainHost", "https://user@alpha/", "user@alpha"},
    {"UserAndPassword", "https://user:secret@alpha.beta/", "user:secret@alpha"},
    {"UserPasswordHostAndPort", "https://user:secret@alpha:8080/", "user:secret@alpha:8080"},
    {"DotInTheUserName", "https://first.last@alpha.beta/", "first"},
    {"EscapedDotInTheUserName", "https://first%2Elast@alpha.beta/", "first"},
    {"EscapedBlankInTheUserName", "https://first%20last@alpha.beta/", "first last@alpha"},
    {"EscapedDelimiterInTheUserName", "https://first%40last@alpha.beta/", "first%40last@alpha"},
    // Numeric hosts
    {"IPv4", "https://10.20.30.40/", "10"},
    {"IPv4AndPort", "https://10.20.30.40:8080/", "10"},
    {"IPv6", "https://[2001:db8::1]/", "[2001:db8::1]"},
    {"IPv6AndPort", "https://[2001:db8::1]:8443/", "[2001:db8::1]:8443"},
    {"IPv6OfTheMachineItself", "https://[::1]/", "[::1]"},
    // No authority
    {"EmptyText", "", ""},
    {"NoSchemeAndNoSlashes", "alpha", ""},
    {"NoSchemeAndNoSlashesButDots", "alpha.beta/dav", ""},
    {"HostAndPortWithoutSlashes", "alpha.beta:8080/dav", ""},
    {"SchemeWithoutSlashes", "https:alpha.beta", ""},
    {"SchemeWithOneSlash", "https:/alpha.beta", ""},
    {"SchemeWithThreeSlashes", "https:///alpha.beta", ""},
    {"SchemeAlone", "https://", ""},
    {"LocalFile", "file:///alpha.beta/gamma", ""},
    {"MailAddress", "mailto:user@alpha.beta", ""},
    {"WindowsPath", "C:\\alpha.beta\\gamma", ""},
    // Slashes without a scheme
    {"SlashesWithoutScheme", "//alpha.beta/dav", "alpha"},
    {"SlashesWithoutSchemeAndPort", "//alpha:99", "alpha:99"},
    // Parts behind the authority
    {"DotsInThePath", "https://alpha/beta.gamma", "alpha"},
    {"DotsInTheQuery", "https://alpha?q=beta.gamma", "alpha"},
    {"DotsInTheFragment", "https://alpha#beta.gamma", "alpha"},
    {"BlankInThePath", "https://alpha.beta/one two", "alpha"},
    {"BrokenEscapeInThePath", "https://alpha.beta/%zz", "alpha"},
    // Schemes
    {"SchemeInCapitals", "HTTPS://alpha.beta", "alpha"},
    {"SchemeOfTheClients", "custom://alpha.beta", "alpha"},
    {"FileOnAHost", "file://alpha.beta/gamma", "alpha"},
    // No URL
    {"BlankInTheHost", "https://al pha.beta/", ""},
    {"BlankBeforeTheHost", "https:// alpha.beta/", ""},
    {"BlankBeforeTheScheme", " https://alpha.beta/", ""},
    {"BlankInTheScheme", "ht tp://alpha.beta/", ""},
    {"EscapedBlankInTheHost", "https://alpha%20one.beta/", ""},
    {"OpenBracket", "https://[alpha.beta/", ""},
    // Escapes and international names
    {"EscapedLetterInTheHost", "https://al%70ha.beta/", "alpha"},
    {"EscapedDotInTheHost", "https://alpha%2Ebeta/", "alpha"},
    {"InternationalName",
     "https://b\xc3\xbc"
     "cher.de/",
     "b\xc3\xbc"
     "cher"},
    {"InternationalNameAsPunycode",
     "https://xn--bcher-kva.de/",
     "b\xc3\xbc"
     "cher"},
    {"InternationalNameInAnotherScript", "https://\xe4\xbe\x8b\xe3\x81\x88.jp/", "\xe4\xbe\x8b\xe3\x81\x88"},
    {"IdeographicFullStop",
     "https://alpha\xe3\x80\x82"
     "beta/",
     "alpha"},
};

INSTANTIATE_TEST_SUITE_P(Urls, ServerAlias, testing::ValuesIn(Aliases), [](auto const& test) {
    return test.param.name;
});

} // namespace
