// The workers' profiles: kept from run to run, never shared by two live engines, made anew
// after a worker on them did not end cleanly, and set up so that LibreOffice leaves no lock
// files beside documents.

#include <gtest/gtest.h>

#include <QtGlobal>

#ifdef QUILLORE_OFFICE_WORKERS

#include <QDir>
#include <QFile>

#include "conversion/office/LibreOfficeInstall.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

TEST(WorkerProfile, KeptFromRunToRunHeldByOneEngineAndRenewedAfterACrash)
{
    QDir(WorkerProfile::root()).removeRecursively();
    QString first;
    {
        auto a = WorkerProfile::take();
        auto b = WorkerProfile::take();
        first = a->folder();
        EXPECT_NE(a->folder(), b->folder()) << "two live engines share a profile";
        // What the office wrote there stays for the next run.
        QDir().mkpath(a->folder() + "/user");
        writeFile(a->folder() + "/user/warm", "made by the first start");
        a->starting();
        a->ended();
    }
    {
        auto again = WorkerProfile::take();
        EXPECT_EQ(again->folder(), first);
        EXPECT_TRUE(QFile::exists(first + "/user/warm")) << "a kept profile was thrown away";
        // Its worker starts and never ends cleanly (killed, or the program with it).
        again->starting();
    }
    auto renewed = WorkerProfile::take();
    EXPECT_EQ(renewed->folder(), first);
    EXPECT_FALSE(QFile::exists(first + "/user/warm")) << "a half-written profile was reused";

    QFile settings(first + "/user/registrymodifications.xcu");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(
        text.contains("<prop oor:name=\"UseLocking\" oor:op=\"fuse\"><value>false</value>"));
    EXPECT_TRUE(text.contains("/org.openoffice.Office.Writer/Filter/Import/VBA\"><prop "
                              "oor:name=\"Save\" oor:op=\"fuse\"><value>true</value>"));
    // Prepared again, nothing is added twice.
    WorkerProfile::prepareSettings(first);
    settings.close();
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), text);
}

#endif
