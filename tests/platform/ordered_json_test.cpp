/*
 * Checks the order-keeping JSON reader and its quoting by parsing short literals and comparing the
 * public fields of the Value that comes back. The cases cover member order, strings sent through
 * quote and parse, the number grammar, and texts that must throw ParseError. The tests share no
 * state, so they can run in any order.
 */
#include "platform/core/ordered_json.h"

#include <gtest/gtest.h>

using OrderedJson::Value;

TEST(OrderedJson, ObjectMembersKeepTheirTextOrder)
{
    const Value value =
        OrderedJson::parse(u" {\"zb\": 1, \"aa\": [true, false, null], \"m\": {\"y\": \"t\", \"x\": -2.5e1}} ");
    ASSERT_EQ(value.type, Value::Type::object);
    ASSERT_EQ(value.object.size(), 3u);
    // Sorted keys would put "aa" at index 0, and "x" before "y" in the inner object, so these
    // indices fail if the order of the text is lost.
    EXPECT_EQ(value.object[0].first, QStringLiteral("zb"));
    EXPECT_EQ(value.object[0].second.number, 1.0);
    EXPECT_EQ(value.object[1].first, QStringLiteral("aa"));
    const auto& items = value.object[1].second.array;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].type == Value::Type::boolean && items[0].boolean);
    EXPECT_TRUE(items[1].type == Value::Type::boolean && !items[1].boolean);
    EXPECT_EQ(items[2].type, Value::Type::null);
    const auto& inner = value.object[2].second.object;
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].first, QStringLiteral("y"));
    EXPECT_EQ(inner[0].second.string, QStringLiteral("t"));
    EXPECT_EQ(inner[1].first, QStringLiteral("x"));
    EXPECT_EQ(inner[1].second.number, -25.0);
}

TEST(OrderedJson, StringsUnescapeAndQuoteBack)
{
    const QString tricky = QStringLiteral("a\"b\\c/\n\t\x01 é \U0001F600");
    const Value value = OrderedJson::parse(OrderedJson::quote(tricky));
    EXPECT_EQ(value.string, tricky);
    EXPECT_EQ(OrderedJson::quote(u"a\"b\n\x01"), QStringLiteral("\"a\\\"b\\n\\u0001\""));
    EXPECT_EQ(OrderedJson::parse(u"\"\\ud83d\\ude00 \\u00E9\\/\"").string, QStringLiteral("\U0001F600 é/"));
}

TEST(OrderedJson, NumbersFollowTheJsonGrammar)
{
    EXPECT_EQ(OrderedJson::parse(u"0").number, 0.0);
    EXPECT_EQ(OrderedJson::parse(u"-0.5").number, -0.5);
    EXPECT_EQ(OrderedJson::parse(u"1E2").number, 100.0);
    EXPECT_TRUE(OrderedJson::parse(u"3.0").isWholeNumber());
    EXPECT_FALSE(OrderedJson::parse(u"3.5").isWholeNumber());
    EXPECT_FALSE(OrderedJson::parse(u"\"3\"").isWholeNumber());
}

TEST(OrderedJson, MalformedTextFails)
{
    for (const char16_t* text :
         {u"",        u"  ",          u"{",     u"[1,]",  u"{\"a\" 1}", u"{\"a\":1,}", u"{a:1}", u"01",
          u"1.",      u".5",          u"+1",    u"1e",    u"tru",       u"nul",        u"\"abc", u"\"a\nb\"",
          u"\"\\x\"", u"\"\\u12g4\"", u"[1] 2", u"1e999", u"'a'",       u"NaN"}) {
        EXPECT_THROW(OrderedJson::parse(text), OrderedJson::ParseError) << QString::fromUtf16(text).toStdString();
    }
    // The brackets balance, so nesting depth is the one reason to refuse: 300 levels throw and 200
    // pass.
    EXPECT_THROW(OrderedJson::parse(QString(300, u'[') + QString(300, u']')), OrderedJson::ParseError);
    EXPECT_NO_THROW(OrderedJson::parse(QString(200, u'[') + QString(200, u']')));
}
