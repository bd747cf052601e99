/*
 * Checks that className is virtual and that liveCount rises with construction and falls with
 * deletion through a base pointer.
 */
#include "utils/object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Thing : public utils::Object
{
public:
    std::string className() const override { return "Thing"; }
};

} // namespace

TEST(Object, DeletedThroughBaseAndCounted)
{
    // A baseline, since objects alive elsewhere in the process are counted too.
    const long before = utils::Object::liveCount();
    {
        std::unique_ptr<utils::Object> a = std::make_unique<Thing>();
        std::unique_ptr<utils::Object> b = std::make_unique<utils::Object>();
        EXPECT_EQ(utils::Object::liveCount(), before + 2);
        EXPECT_EQ(a->className(), "Thing");
        EXPECT_EQ(b->className(), "utils::Object");
    }
    EXPECT_EQ(utils::Object::liveCount(), before);
}
