// The animated pictures of the publishing forms: each form gets its picture and runs it from the start, and
// the upload dialog takes its size from its picture.

#include "tests/support/TestSupport.h"

#include "core/ProgramSettings.h"
#include "publishing/OnlineErpSearchForm.h"
#include "publishing/SearchForm.h"
#include "publishing/UploadProgressDialog.h"

#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using FormFactory = std::function<std::unique_ptr<QWidget>()>;
// Registers the factory type with Qt's meta-type system, so a QTest data column can hold it and
// QFETCH can copy it out again.
Q_DECLARE_METATYPE(FormFactory)

class TestFormPictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The working folder from before each test; cleanup() restores it so the runner is not left
    // inside a temporary folder that is removed later.
    QString m_oldCurrent;

  private slots:
    // The online form prepares its work database in the current folder when it is created.
    void init()
    {
        // Each test gets a fresh temporary folder that serves as both the program folder and the
        // current folder, so anything the forms create lands there. The previous folder is removed
        // when this assignment destroys the old QTemporaryDir.
        m_dir = std::make_unique<QTemporaryDir>();
        m_oldCurrent = QDir::currentPath();
        overrideProgramFolder(m_dir->path());
        QDir::setCurrent(m_dir->path());
    }
    void cleanup()
    {
        // Step out of the temporary folder before the next init() replaces m_dir and deletes it.
        QDir::setCurrent(m_oldCurrent);
        overrideProgramFolder(QString());
    }

    // Each row builds its form through a factory, so the widget is created inside the test after
    // init() has set up the folders. The label column is the QLabel object name holding the movie,
    // and size is the expected frame size in pixels.
    void pictureRunsFromTheStart_data()
    {
        QTest::addColumn<FormFactory>("create");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QSize>("size");
        QTest::newRow("ERP search") << FormFactory([] { return std::make_unique<SearchForm>(testSession()); })
                                    << "imgAutoPublish" << QSize(45, 30);
        QTest::newRow("online ERP search")
            << FormFactory([] { return std::make_unique<OnlineErpSearchForm>(testSession()); }) << "imgAutoPublish"
            << QSize(45, 30);
        QTest::newRow("upload progress") << FormFactory([] { return std::make_unique<UploadProgressDialog>(); })
                                         << "imgSplash" << QSize(436, 144);
    }
    void pictureRunsFromTheStart()
    {
        QFETCH(FormFactory, create);
        QFETCH(QString, label);
        QFETCH(QSize, size);
        MessageBoxRecorder boxes;
        const std::unique_ptr<QWidget> form = create();
        QMovie *movie = form->findChild<QLabel *>(label)->movie();
        QVERIFY(movie);
        QVERIFY(movie->isValid());
        // More than one frame means the picture is really animated and not a still image.
        QVERIFY(movie->frameCount() > 1);
        QCOMPARE(movie->frameRect().size(), size);
        QCOMPARE(movie->state(), QMovie::Running);
        // QTRY_VERIFY polls while the event loop runs, so this passes only once the movie has
        // moved past frame 0 and is actually playing.
        QTRY_VERIFY(movie->currentFrameNumber() > 0);
    }

    void uploadDialogFitsItsPicture()
    {
        UploadProgressDialog dialog;
        auto *picture = dialog.findChild<QLabel *>(QStringLiteral("imgSplash"));
        // Expected width 441 = 2 (left offset of the picture) + 436 (picture width) + 3 (right
        // margin).
        QCOMPARE(picture->geometry(), QRect(2, 4, 436, 144));
        QCOMPARE(dialog.width(), 2 + 436 + 3);
    }
};

VANTREL_TEST_MAIN(TestFormPictures)
#include "test_form_pictures.moc"
