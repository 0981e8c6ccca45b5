// The one text form of the JSON stores.
#include "common/TestSupport.h"
#include "settings/JsonStore.h"

#include <gtest/gtest.h>

TEST(JsonStore, LayoutOfTheStores)
{
    struct Case { const char *json; const char *text; };
    const Case cases[] = {
        {R"({})", "{}\n"},
        {R"({"a":{}})", "{\n  \"a\" : {}\n}\n"},
        // Member order as read, not sorted; Booleans, integers, nesting by two blanks.
        {R"({"b":1,"a":{"x":true,"y":false,"z":-7}})",
         "{\n  \"b\" : 1,\n  \"a\" : {\n    \"x\" : true,\n    \"y\" : false,\n    \"z\" : -7\n  }\n}\n"},
        // Strings: quotes, backslashes and control characters escaped, everything else as UTF-8.
        {R"({"Ä \"q\"":"tab\there\\ ´ü /"})", "{\n  \"Ä \\\"q\\\"\" : \"tab\\there\\\\ ´ü /\"\n}\n"},
        {R"({"l":[1,{},[]]})", "{\n  \"l\" : [\n    1,\n    {},\n    []\n  ]\n}\n"},
    };
    for (const Case &c : cases) {
        const StoreJson doc = StoreJson::parse(c.json);
        EXPECT_EQ(FormatStoreJson(doc), QByteArray(c.text)) << c.json;
        // What is written reads back the same.
        StoreJson again;
        QString error;
        ASSERT_TRUE(ParseStoreJson(QString::fromUtf8(FormatStoreJson(doc)), again, error));
        EXPECT_EQ(again, doc);
    }
}

TEST(JsonStore, ReadsThroughTheEncodingGuess)
{
    const QString dir = testsupport::makeTempDir();
    StoreJson doc;
    QString error;
    // A byte-order mark and a Windows-1252 file both read as text.
    ASSERT_TRUE(testsupport::writeFile(dir + "/bom.json", "\xEF\xBB\xBF{\"n\" : \"\xC3\xBC\"}"));
    ASSERT_TRUE(ReadStoreFile(dir + "/bom.json", doc, error)) << error.toStdString();
    EXPECT_EQ(doc.at("n"), "ü");
    ASSERT_TRUE(testsupport::writeFile(dir + "/ansi.json", "{\"n\" : \"\xFC\"}"));
    ASSERT_TRUE(ReadStoreFile(dir + "/ansi.json", doc, error)) << error.toStdString();
    EXPECT_EQ(doc.at("n"), "ü");

    EXPECT_FALSE(ReadStoreFile(dir + "/none.json", doc, error));
    EXPECT_TRUE(error.contains("none.json"));
    ASSERT_TRUE(testsupport::writeFile(dir + "/bad.json", "{\"n\" : }"));
    EXPECT_FALSE(ReadStoreFile(dir + "/bad.json", doc, error));
    EXPECT_TRUE(error.contains("bad.json"));
}
