/*
 * Sets up the shared test environment, creates the QApplication the window tests need, then runs
 * every registered test.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "support/TestEnvironment.h"

int main(int argc, char** argv)
{
    quillore::test::setUpTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
