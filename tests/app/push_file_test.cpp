/*
 * Checks the parser that turns a JSON text into push messages, both the accepted shape and the
 * wording of its errors.
 */
#include <gtest/gtest.h>

#include "app/push_file.h"

TEST(PushFile, MessagesKeepTheirIdsAndTheirDataInTheFilesOrder) {
    auto read = app::ParsePushMessages(
        R"([{"id": "m-1", "data": {"Title": "Hi", "Gold": "5", "Gem": "1"}}, {"data": {}}])");
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].messageId, "m-1");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The order is the file's, not a sorted one, which would put "Gem" first.
    EXPECT_EQ((*read)[0].data, (Pairs{{"Title", "Hi"}, {"Gold", "5"}, {"Gem", "1"}}));
    // A missing id is allowed and reads as an empty string, whereas a missing "data" is an error
    // below.
    EXPECT_EQ((*read)[1].messageId, "");
    EXPECT_TRUE((*read)[1].data.empty());
}

TEST(PushFile, AnythingElseIsAnErrorNamingTheMessage) {
    // Each row pairs a text with a part of the expected error. Messages are counted from 1, so a
    // bad id in the second entry is reported as "message 2".
    const std::pair<const char*, const char*> cases[] = {
        {"", "not JSON"},
        {R"({"data": {}})", "array"},
        {R"([1])", "message 1 is not an object"},
        {R"([{"data": {}}, {"id": 3, "data": {}}])", "message 2: \"id\""},
        {R"([{"data": {"Gold": 5}}])", "\"Gold\" should be a text"},
        {R"([{"data": [["Gold", "5"]]}])", "\"data\""},
        {R"([{"id": "x"}])", "\"data\""},
    };
    for (const auto& [json, says] : cases) {
        auto read = app::ParsePushMessages(json);
        ASSERT_FALSE(read) << json;
        EXPECT_NE(read.error().message.find(says), std::string::npos) << json << ": " << read.error().message;
    }
}
