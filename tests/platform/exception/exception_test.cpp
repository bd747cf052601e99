/*
 * Throws through UTILS_THROW and catches by base reference to check that message and throw
 * location travel with the exception, and that one built directly describes itself by its message
 * alone.
 */
#include "utils/exception.h"

#include <gtest/gtest.h>

namespace {

class CustomError : public utils::Exception
{
public:
    using utils::Exception::Exception;
};

void raise()
{
    UTILS_THROW(CustomError, "bad value");
}

} // namespace

TEST(Exception, CarriesMessageAndPlace)
{
    try {
        raise();
        FAIL() << "no exception";
    } catch (const utils::Exception& e) {
        EXPECT_STREQ(e.what(), "bad value");
        EXPECT_EQ(e.message(), "bad value");
        // A substring search, because the compiler may put a path of any form before the name.
        EXPECT_NE(e.sourceFile().find("exception_test.cpp"), std::string::npos);
        EXPECT_EQ(e.function(), "raise");
        EXPECT_GT(e.line(), 0);
        EXPECT_NE(e.describe().find("exception_test.cpp:"), std::string::npos);
    }
}

TEST(Exception, DescribeWithoutPlaceIsTheMessage)
{
    utils::Exception e("plain");
    EXPECT_EQ(e.describe(), "plain");
    const std::exception& base = e;
    EXPECT_STREQ(base.what(), "plain");
    utils::Exception copy = e;
    EXPECT_EQ(copy.message(), "plain");
}
