/*
 * Runs the linked gtest tests under a QCoreApplication, without a GUI, and returns their result.
 */
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::InstallToolFoldersGuard();
    const int result = RUN_ALL_TESTS();
    testsupport::removeTempDirsAfterPass(result);
    return result;
}
