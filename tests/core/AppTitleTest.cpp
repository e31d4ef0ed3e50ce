#include <gtest/gtest.h>

#include "core/AppTitle.h"

using namespace quillore;

TEST(ApplicationTitle, FollowsTheCuttingRule)
{
    struct Case {
        QString name, title;
    };
    const Case cases[] = {
        {"Quillore", "Quillore"}, // one word: the title as it stands
        {"Quillore Template Maker", "Quillore Template"},
        {"Two Words", "Two"},
        // longer than 40: words go until at most 40 characters are left
        {"Quillore Bulk Document To Word Template Converter Pro",
         "Quillore Bulk Document To Word Template"},
        {QString(45, 'a') + " b", QString(45, 'a')}, // one long word is not cut further
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleForProductName(c.name), c.title) << c.name.toStdString();
}

TEST(ApplicationTitle, TheTitleComesFromTheProductName)
{
    setApplicationTitle("before");
    setApplicationTitleFromProductName();
    EXPECT_EQ(applicationTitle(), "Quillore");
}
