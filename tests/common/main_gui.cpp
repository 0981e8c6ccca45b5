#include "common/TestSupport.h"
#include "shell/ui/ComponentRegistry.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::InstallToolFoldersGuard();
    // A look-up of a component that is not registered (or of another type) fails the test that
    // made it; tests that probe misses on purpose install their own handler for the time.
    SetComponentMissHandler([](const QString &name, const char *typeName) {
        ADD_FAILURE() << "component look-up missed: " << name.toStdString()
                      << (typeName ? std::string(" (asked as ") + typeName + ")" : std::string());
    });
    const int result = RUN_ALL_TESTS();
    testsupport::removeTempDirsAfterPass(result);
    return result;
}
