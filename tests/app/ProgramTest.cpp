// The program as wired in main(): New Data Capture against the simulator on a
// pty, through the capture dialog, into the trend view; then Mode > Analysis
// on what was downloaded.
#include "analysis/ClinicalText.h"
#include "app/LibraryExclusionStore.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/Resources.h"
#include "base/CommandIds.h"
#include "device/CaptureDialog.h"
#include "document/AppContext.h"
#include "integration/SimProcess.h"
#include "link/BluetoothLink.h"
#include "nights/Library.h"
#include "nights/ServerPasswords.h"
#include "patient/PatientFile.h"
#include "store/DataFile.h"
#include "support/NightData.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "views/ClinicalViewWindow.h"
#include "views/LibraryDialog.h"
#include "views/NightsWindow.h"
#include "views/OpenNightFollower.h"
#include "views/PrintDialogs.h"
#include "views/TrendViewWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMessageBox>
#include <QInputDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

namespace quenda {

namespace {

// The program over a library of three nights of ID 3 (the 6th, 7th and 8th of
// December), its exclusions kept there as main() keeps them, the Nights
// window open.
struct NightsProgram {
    test::TempDir dir{"quenda-program-library"};
    AppContext context;
    LibraryExclusionStore exclusions{[this] { return context.nightsLibrary; }, context.settings,
                                     [this] { return context.patient.PatientFile(); }};
    BluetoothLink bluetooth;
    ServerPasswords passwords;
    Resources resources;
    std::unique_ptr<MainWindow> frame;
    NightsWindow* window = nullptr;

    NightsProgram() {
        std::vector<SampleRecord> samples;
        for (int day : {6, 7, 8}) test::AppendRun(samples, 3, test::Secs(2026, 12, day, 22, 0, 0), 1800);
        QVERIFY(WriteDataFile(dir / "ID3.dat", 3, samples, "t"));
        context.settings = Settings(dir / "Quenda.ini");
        QVERIFY(WriteClinicalSetup(context.settings, {false, 0}));  // nothing shaded but the exclusions
        context.patient.SetPatientFile(dir / "pationtrec.dat");
        context.nightsLibrary = dir / "library.sqlite";
        context.clinical.SetExclusionStore(&exclusions);
        const std::filesystem::path kept[] = {dir / "ID3.dat"};
        QVERIFY(AddToLibrary(context.nightsLibrary, kept, {}).result);
        const auto views = ProgramViews(context);
        frame = std::make_unique<MainWindow>(context, resources, DocumentTemplates(views),
                                             ProgramHandlers(context, bluetooth, passwords));
        frame->Create(0);
        frame->resize(1280, 800);
        frame->show();
        QVERIFY(frame->OnCommand(cmd::kNights));
        window = dynamic_cast<NightsWindow*>(frame->ToolView());
        QVERIFY(window);
    }
    NightNumber Night(int day) const {
        for (const NightRow& row : window->Rows())
            if (row.date == "2026-12-0" + std::to_string(day)) return row.night;
        return -1;
    }
    bool Open(int day) {
        for (std::size_t row = 0; row < window->Rows().size(); ++row)
            if (window->Rows()[row].night == Night(day)) return window->OpenRow(row);
        return false;
    }
    std::vector<SampleSpan> InLibrary(int day) {
        FileResult opened;
        auto library = NightLibrary::Open(context.nightsLibrary, opened);
        std::vector<SampleSpan> spans{{-1, -1}};
        if (library) library->Exclusions(Night(day), spans);
        return spans;
    }
    // A Shift+drag over the trend view's columns, then Edit > Exclude Span.
    bool ExcludeOnScreen(int fromColumn, int toColumn) {
        auto* trend = qobject_cast<TrendViewWindow*>(frame->ActiveView());
        // Laid out at its first paint.
        if (!trend || !QTest::qWaitFor([trend] { return trend->ScreenLayout().spo2.graph.Width() > 300; }))
            return false;
        const LayoutRect& graph = trend->ScreenLayout().spo2.graph;
        for (const auto& [type, column] :
             {std::pair{QEvent::MouseButtonPress, fromColumn}, std::pair{QEvent::MouseMove, toColumn},
              std::pair{QEvent::MouseButtonRelease, toColumn}}) {
            const QPointF at(graph.left + column, (graph.top + graph.bottom) / 2);
            QMouseEvent e(type, at, trend->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(trend, &e);
        }
        trend->RunCommand(cmd::kExcludeSpan);
        return trend->Selection() == std::nullopt;
    }
};

// The program as main() wires it, its port remembered as the simulator's.
struct SimProgram {
    test::SimProcess sim;
    test::TempDir dir{"quenda-program"};
    AppContext context;
    BluetoothLink bluetooth;
    ServerPasswords passwords;
    Resources resources;
    std::unique_ptr<MainWindow> frame;

    explicit SimProgram(std::vector<std::string> simArgs) : sim(std::move(simArgs)) {
        context.settings = Settings(dir / "Quenda.ini");
        // "pts/N": the remembered port holds nine characters at most.
        QVERIFY(context.settings.WriteString("DefaultCOM", sim.path().substr(std::string("/dev/").size())));
        const auto views = ProgramViews(context);
        frame = std::make_unique<MainWindow>(context, resources, DocumentTemplates(views),
                                             ProgramHandlers(context, bluetooth, passwords));
        frame->Create(0);
        frame->resize(1280, 800);
        frame->show();
    }
};

// File > NewDataCapture played as a user while the dialog runs modally: OK on
// every message (kept in `messages`), then the ID listed as `id` and Done once
// the IDs are listed. True when the command ran.
bool CaptureAsUser(MainWindow& frame, const QString& id, QStringList* messages = nullptr) {
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (messages) *messages << box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (auto* capture = qobject_cast<CaptureDialog*>(modal); capture && capture->Listed()) {
            auto* list = capture->findChild<QListWidget*>("idList");
            const auto found = list->findItems(id, Qt::MatchStartsWith);
            if (found.size() == 1) list->setCurrentItem(found.front());
            capture->findChild<QPushButton*>("startButton")->click();
        }
    });
    user.start(20);
    return frame.OnCommand(cmd::kNewDataCapture);  // returns when the dialog has closed
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    // A night's exclusions are its own: opened one after another from the
    // Nights window, each night shows and keeps only its own spans.
    void eachNightOpenedShowsAndKeepsItsOwnExclusions() {
        NightsProgram p;
        {
            FileResult opened;
            auto library = NightLibrary::Open(p.context.nightsLibrary, opened);
            const SampleSpan first[] = {{10, 19}};
            QVERIFY(library && library->SetExclusions(p.Night(6), first));
        }
        using Spans = std::vector<SampleSpan>;
        QVERIFY(p.Open(6));
        QCOMPARE(p.context.clinical.ShadedSpans(), (Spans{{10, 19}}));
        QVERIFY(p.Open(7));
        QCOMPARE(p.context.clinical.ShadedSpans(), Spans{});
        QVERIFY(p.ExcludeOnScreen(100, 200));
        QCOMPARE(p.context.clinical.ShadedSpans(), (Spans{{100, 200}}));
        QCOMPARE(p.InLibrary(7), (Spans{{100, 200}}));
        QCOMPARE(p.InLibrary(6), (Spans{{10, 19}}));
        // The Nights window lists the night's figures with it at once.
        const auto seventh = std::find_if(p.window->Rows().begin(), p.window->Rows().end(),
                                          [&](const NightRow& r) { return r.night == p.Night(7); });
        QVERIFY(seventh->clinicalJson.find("\"excluded_seconds\":101") != std::string::npos);

        QVERIFY(p.Open(8));
        QCOMPARE(p.context.clinical.ShadedSpans(), Spans{});
        QVERIFY(p.ExcludeOnScreen(0, 9));
        QCOMPARE(p.InLibrary(8), (Spans{{0, 9}}));
        QCOMPARE(p.InLibrary(7), (Spans{{100, 200}}));
        QVERIFY(p.Open(7));
        QCOMPARE(p.context.clinical.ShadedSpans(), (Spans{{100, 200}}));
    }

    // Confirming either setup reads the library again at once: the listed
    // figures follow the settings.
    void setupsConfirmedReloadTheNightsWindow() {
        NightsProgram p;
        FileResult opened;
        auto library = NightLibrary::Open(p.context.nightsLibrary, opened);
        QVERIFY(library);
        QTimer user;
        connect(&user, &QTimer::timeout, [] {
            if (auto* buttons = QApplication::activeModalWidget()
                                    ? QApplication::activeModalWidget()->findChild<QDialogButtonBox*>()
                                    : nullptr)
                buttons->button(QDialogButtonBox::Ok)->click();
        });
        user.start(20);
        for (const int command : {cmd::kClinicalSetup, cmd::kAnalysisSetup}) {
            const std::string note = "after " + std::to_string(command);
            QVERIFY(library->SetNote(p.Night(6), note));
            QVERIFY(p.frame->OnCommand(command));
            QCOMPARE(p.window->Rows().back().note, note);
        }
    }

    // Options > Library... keeps the chosen library in the settings file and
    // the open Nights window lists it at once. A clinic server's URI is kept
    // without its password; one that can't be opened is said, naming the
    // server without it.
    void aLibraryChosenInOptionsIsListedAtOnce() {
        NightsProgram p;
        std::vector<SampleRecord> samples;
        test::AppendRun(samples, 4, test::Secs(2026, 12, 9, 22, 0, 0), 1800);
        QVERIFY(WriteDataFile(p.dir / "ID4.dat", 4, samples, "t"));
        const std::filesystem::path other = p.dir / "other.sqlite";
        const std::filesystem::path kept[] = {p.dir / "ID4.dat"};
        QVERIFY(AddToLibrary(other, kept, {}).result);
        QString typed;
        bool server = false;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<LibraryDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            (server ? dialog->ClinicServer() : dialog->ThisComputer())->setChecked(true);
            (server ? dialog->ServerEdit() : dialog->FileEdit())->setText(typed);
            if (const QString shots = qEnvironmentVariable("QUENDA_SCREENSHOT_DIR"); !shots.isEmpty()) {
                QDir().mkpath(shots);
                QVERIFY(dialog->grab().save(shots + (server ? "/library_dialog_server.png" : "/library_dialog.png")));
            }
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        user.start(20);

        typed = QString::fromStdString(other.string());
        QVERIFY(p.frame->OnCommand(cmd::kLibrarySetup));
        QCOMPARE(p.window->Rows().size(), std::size_t{1});
        QCOMPARE(p.window->Rows()[0].id, 4);
        QCOMPARE(ChosenLibraryLocation(p.context.settings), other.string());

        server = true;
        typed = "postgresql://nurse:secret@127.0.0.1:1/quenda?sslmode=disable";
        QVERIFY(p.frame->OnCommand(cmd::kLibrarySetup));
        user.stop();
        const std::string shown = "postgresql://nurse@127.0.0.1:1/quenda?sslmode=disable";
        QCOMPARE(ChosenLibraryLocation(p.context.settings), shown);
        QCOMPARE(p.window->Library(), shown);
        QVERIFY(p.window->Rows().empty());
        QVERIFY2(p.window->Message().contains("127.0.0.1"), qPrintable(p.window->Message()));
        QVERIFY(!p.window->Message().contains("secret"));
    }

    // The password prompt hides what is typed, and answers a worker thread
    // (where libpq may ask) from the window's thread; Cancel gives nothing.
    void thePasswordPromptHidesTheTextAndAnswersAnyThread() {
        const PasswordPrompt prompt = DialogPasswordPrompt();
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QString label;
        bool cancel = false;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            echo = dialog->textEchoMode();
            label = dialog->labelText();
            if (cancel) {
                dialog->reject();
                return;
            }
            dialog->setTextValue(QString::fromUtf8("pässword"));
            dialog->accept();
        });
        user.start(20);
        std::optional<std::string> answer;
        std::atomic<bool> answered = false;
        std::thread worker([&] {
            answer = prompt.ask({"db.clinic.example", ""});
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10'000);
        worker.join();
        QVERIFY(answer == std::string("pässword"));
        QCOMPARE(echo, QLineEdit::Password);
        QVERIFY(label.contains("db.clinic.example"));
        cancel = true;
        QVERIFY(!prompt.ask({"db.clinic.example", ""}));
    }

    // Saving User Info names the open night in the library, so the Nights
    // window's name filter finds it; the other nights keep theirs.
    void userInfoSavedNamesTheOpenNights() {
        NightsProgram p;
        QVERIFY(p.Open(7));
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::Ok)->click();
            if (!modal || modal->objectName() != "PatientInfoDialog") return;
            modal->findChild<QLineEdit*>("nameEdit")->setText("Dee Eff");
            modal->findChild<QPushButton*>("saveButton")->click();
        });
        user.start(20);
        QVERIFY(p.frame->OnCommand(cmd::kUserInfo));
        user.stop();
        QCOMPARE(PatientNameOf(p.context.patient.PatientFile(), 3), std::string("Dee Eff"));
        p.window->SetFilter({"dee", "", ""});
        QCOMPARE(p.window->Rows().size(), std::size_t{1});
        QCOMPARE(p.window->Rows()[0].night, p.Night(7));
        p.window->SetFilter({});

        // Nights the program adds from now on carry the name too: a file
        // added in the Nights window, a data set opened from elsewhere and
        // given an exclusion.
        for (const int day : {9, 10}) {
            std::vector<SampleRecord> night;
            test::AppendRun(night, 3, test::Secs(2026, 12, day, 22, 0, 0), 1800);
            QVERIFY(WriteDataFile(p.dir / ("day" + std::to_string(day) + ".dat"), 3, night, "t"));
        }
        p.window->AddPaths({p.dir / "day9.dat"});
        QVERIFY(ProgramHandlers(p.context, p.bluetooth, p.passwords)
                    .openSavedDataFile(*p.frame, (p.dir / "day10.dat").string()));
        QVERIFY(p.ExcludeOnScreen(0, 9));
        p.window->Reload();
        p.window->SetFilter({"dee", "", ""});
        std::vector<std::string> named;
        for (const NightRow& row : p.window->Rows()) named.push_back(row.date);
        QCOMPARE(named, (std::vector<std::string>{"2026-12-10", "2026-12-09", "2026-12-07"}));  // newest first
    }

    // A night open in the program follows a change of its own samples made
    // in a terminal: split there before it was opened, then unsplit, it is
    // opened again whole (not its first part under the whole night's name);
    // removed, its name leaves the title and nothing prints under it.
    void openNightFollowsAChangeMadeInATerminal() {
        NightsProgram p;
        const NightNumber night = p.Night(7);
        const auto cli = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "nights");
            args.insert(args.end(), {"--library", p.context.nightsLibrary});
            return test::RunInDirectory(p.dir.Path(), QUENDA_CLI_PATH, args).exitCode;
        };
        QCOMPARE(cli({"split", std::to_string(night), "1000"}), 0);
        p.window->Reload();
        for (std::size_t row = 0; row < p.window->Rows().size(); ++row)
            if (p.window->Rows()[row].night == night) QVERIFY(p.window->OpenRow(row));
        QCOMPARE(p.context.store.CurrentSampleCount, 1000);
        QVERIFY(p.frame->OnCommand(cmd::kModeClinical));
        auto* follower = dynamic_cast<OpenNightFollower*>(p.frame->findChild<QObject*>("openNightFollower"));
        QVERIFY(follower);
        QCOMPARE(follower->Night(), std::optional<NightNumber>(night));

        QCOMPARE(cli({"unsplit", std::to_string(night)}), 0);
        follower->Check();  // what its timer does each second
        QCOMPARE(p.context.store.CurrentSampleCount, 1800);
        QVERIFY(p.context.oneLibraryNight);
        QVERIFY(p.frame->DataCaption().contains("2026-12-07"));
        QVERIFY(p.frame->statusBar()->currentMessage().contains("changed in the library"));
        follower->Check();  // nothing changed since: nothing done
        QCOMPARE(follower->Night(), std::optional<NightNumber>(night));

        QCOMPARE(cli({"remove", std::to_string(night)}), 0);
        follower->Check();
        QCOMPARE(p.frame->DataCaption(), QString());
        QVERIFY(!p.context.oneLibraryNight);
        QCOMPARE(follower->Night(), std::nullopt);
        QVERIFY(p.frame->statusBar()->currentMessage().contains("no longer in the library"));
        QCOMPARE(p.context.store.CurrentSampleCount, 1800);  // the samples stay, as a data set of no night
    }

    // File > Nights... over a library of two IDs: opening a night makes it the
    // data set in Trend with its date in the title and the status bar; the
    // window stays and follows a data file opened afterwards.
    void nightsWindowOpensANightAndFollowsOpenedData() {
        test::TempDir dir("quenda-program-nights");
        std::vector<SampleRecord> a, b;
        test::AppendRun(a, 3, test::Secs(2026, 12, 6, 22, 0, 0), 1800);
        test::AppendRun(a, 3, test::Secs(2026, 12, 7, 22, 0, 0), 1200);
        test::AppendRun(b, 5, test::Secs(2026, 12, 8, 23, 0, 0), 900);
        QVERIFY(WriteDataFile(dir / "ID3.dat", 3, a, "t"));
        QVERIFY(WriteDataFile(dir / "ID5.dat", 5, b, "t"));
        AppContext context;
        context.settings = Settings(dir / "Quenda.ini");
        context.nightsLibrary = dir / "library.sqlite";
        const std::filesystem::path kept[] = {dir / "ID3.dat", dir / "ID5.dat"};
        QVERIFY(AddToLibrary(context.nightsLibrary, kept, {}).result);
        BluetoothLink bluetooth;
        ServerPasswords passwords;
        Resources resources;
        const auto views = ProgramViews(context);
        const CommandHandlers handlers = ProgramHandlers(context, bluetooth, passwords);
        MainWindow frame(context, resources, DocumentTemplates(views), handlers);
        frame.Create(0);
        frame.show();

        QVERIFY(frame.OnCommand(cmd::kNights));
        auto* nights = qobject_cast<QWidget*>(frame.ToolView());
        auto* window = dynamic_cast<NightsWindow*>(nights);
        QVERIFY(window);
        QCOMPARE(frame.ActiveView(), nights);
        QVERIFY(frame.Router().IsEnabled(cmd::kPrint));  // prints the Nights pages
        QCOMPARE(window->Rows().size(), std::size_t{3});
        QCOMPARE(window->Rows()[1].date, std::string("2026-12-07"));
        QVERIFY(window->OpenRow(1));
        QCOMPARE(context.store.CurrentId, 3);
        QCOMPARE(context.store.CurrentSampleCount, 1200);
        QCOMPARE(frame.Router().State().mode, 1);
        QVERIFY(qobject_cast<TrendViewWindow*>(frame.ActiveView()));
        QVERIFY(frame.windowTitle().contains("2026-12-07"));
        QVERIFY(frame.DataCaption().contains("2026-12-07"));
        QCOMPARE(frame.ToolView(), nights);

        QVERIFY(handlers.openSavedDataFile(frame, (dir / "ID5.dat").string()));
        QCOMPARE(frame.DataCaption(), QString());
        QCOMPARE(frame.windowTitle(), QString("Quenda"));
        QVERIFY(window->SelectedRow());
        QCOMPARE(window->Rows()[*window->SelectedRow()].id, 5);
        QVERIFY(window->OpenRow(0));
        QVERIFY(frame.OnCommand(cmd::kClose));
        QCOMPARE(frame.windowTitle(), QString("Quenda"));
    }

    // A download of several nights opens the Nights window on them; the data
    // set stays as downloaded, and its clinical page says to open one night.
    void aDownloadOfSeveralNightsShowsThemInTheNightsWindow() {
        SimProgram program({"--ids", "4:2n", "--no-pacing"});
        AppContext& context = program.context;
        ::setenv("XDG_DATA_HOME", program.dir.Path().c_str(), 1);  // the kept download, this test's own
        context.nightsLibrary = program.dir / "library.sqlite";
        QVERIFY(CaptureAsUser(*program.frame, "ID   4"));

        QCOMPARE(context.store.CurrentId, 4);
        auto* nights = dynamic_cast<NightsWindow*>(program.frame->ToolView());
        QVERIFY(nights);
        QCOMPARE(nights->Filter().idOrName, std::string("4"));
        QCOMPARE(nights->Rows().size(), std::size_t{2});
        QVERIFY(!context.oneLibraryNight);
        QVERIFY(ManyNightsNotice(context.store.CurrentSamples()).starts_with("2 nights, "));
        nights->SetFilter({});
    }

    void captureDownloadsIntoTheTrendViewAndAnalysisFollows() {
        SimProgram program({"--ids", "4:600,9:300", "--samples-per-frame", "100", "--no-pacing"});
        AppContext& context = program.context;
        MainWindow& frame = *program.frame;
        const test::SimProcess& sim = program.sim;

        QStringList messages;
        QVERIFY(CaptureAsUser(frame, "ID   9", &messages));

        QVERIFY2(messages.contains("Connect succeed! Total 9 Frames!"), qPrintable(messages.join(" | ")));
        QCOMPARE(context.store.CurrentId, 9);
        QCOMPARE(context.store.CurrentSampleCount, 300);
        QCOMPARE(context.store.IdCount(4), 600);
        QCOMPARE(frame.Router().State().mode, 1);
        QVERIFY(qobject_cast<TrendViewWindow*>(frame.ActiveView()));
        QTRY_COMPARE(frame.PagePaneText(), QString("Page:1/1"));
        QCOMPARE(context.settings.ReadString("DefaultCOM", "", 10), sim.path().substr(5));

        QVERIFY(frame.OnCommand(cmd::kModeAnalysis));
        QCOMPARE(frame.Router().State().mode, 3);
        QVERIFY(!frame.Router().IsEnabled(cmd::kRollStep));  // the report is one page
        QVERIFY(frame.Router().IsEnabled(cmd::kPrintPreview));
        QVERIFY(context.analysis.statistics.spo2Maximum > 0);
        QVERIFY(context.analysis.statistics.prMaximum > 0);

        QVERIFY(frame.OnCommand(cmd::kModeClinical));
        QCOMPARE(frame.Router().State().mode, 4);
        auto* clinical = qobject_cast<ClinicalViewWindow*>(frame.ActiveView());
        QVERIFY(clinical);
        QCOMPARE(clinical->Summary().validSamples, 300);
        QTRY_COMPARE(frame.PagePaneText(), QString("Page:1/1"));
        // ...and stays so once the mode switch's own "no page" has gone by.
        QTest::qWait(100);
        QCOMPARE(frame.PagePaneText(), QString("Page:1/1"));
        QVERIFY(!frame.Router().IsEnabled(cmd::kRollStep));  // one page, nothing to roll
        QVERIFY(frame.Router().IsEnabled(cmd::kModeAnalysis));
        const QString shots = qEnvironmentVariable("QUENDA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            frame.grab().save(shots + "/clinical_mode.png");
        }

        // Print Preview shows the clinical page, as the other views show theirs.
        QString shown;
        QSize previewSize;
        QPrintPreviewWidget::ZoomMode previewZoom = QPrintPreviewWidget::CustomZoom;
        QTimer::singleShot(500, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            shown = modal->metaObject()->className();
            previewSize = modal->size();
            if (auto* widget = modal->findChild<QPrintPreviewWidget*>()) previewZoom = widget->zoomMode();
            if (!shots.isEmpty()) modal->grab().save(shots + "/clinical_print_preview.png");
            modal->close();
        });
        QVERIFY(frame.OnCommand(cmd::kPrintPreview));
        QCOMPARE(shown, QString("QPrintPreviewDialog"));
        // Four fifths of the main window, the whole page in view.
        QCOMPARE(previewSize, PreviewWindowSize(frame.size()));
        QCOMPARE(previewZoom, QPrintPreviewWidget::FitInView);
    }
};

}  // namespace quenda

QTEST_MAIN(quenda::ProgramTest)
#include "ProgramTest.moc"
