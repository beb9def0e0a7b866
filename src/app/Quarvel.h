// The program's one window: the boxes that hold the connection and generation settings,
// the buttons, the pause box, the progress bar and the start timer. It loads and saves the
// settings, starts generation runs and shows how they go.
#pragma once

#include <functional>

#include "run/RunSummary.h"
#include "run/RunWindow.h"
#include "runlog/RunEntry.h"
#include "settings/ProgramSettings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRect>
#include <QWidget>
#include <memory>

class DateBox;
class GenerationRun;
class LowerCaseEdit;
class NumberBox;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTimer;

class Quarvel : public QWidget, public RunWindow, public SettingsBoxes {
    Q_OBJECT
public:
    explicit Quarvel(const QString& settingsPath = settingsFilePath(), QWidget* parent = nullptr);
    ~Quarvel() override;

    const QString& settingsPath() const { return m_settingsPath; }
    // True while a generation run executes (it lets events through, so handlers can see it).
    bool isRunning() const { return m_running; }

    // RunWindow: the boxes are read at each call, each turned into its value here.
    // The boxes, and the network as the settings file has it (the window has no box for it).
    RunConnection connection() const override;
    BaseDate baseDate() const override;
    qint64 movementType() const override;
    qint64 company() const override;
    qint64 commissionUser() const override;
    // Why the boxes' company or user code cannot be written (settingRefusal()); empty when
    // they can, or when there is no host and so no run to refuse.
    QString valuesRefusal() const override;
    void resetProgress(int maximum) override;
    void advanceProgress() override;
    void setProgressPosition(int position) override;
    void showMessage(const QString& text) override;
    void processEvents() override;
    void processEventsWhileWaiting() override;
    void closeWindow() override;

    // SettingsBoxes
    void setBoxText(SettingsKey key, const QString& text) override;
    QString boxText(SettingsKey key) const override;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void CheckBox1Click();
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void FormClose(QCloseEvent* event);

private:
    void createControls();
    void createHeader();
    void createSettingsBoxes();
    void createRunControls();
    // A label placed at its cell of the control table; fitLabel grows it to its caption.
    QLabel* addLabel(const char* name, const QString& caption, const QRect& cell);
    void fitLabel(QLabel* widget);
    void fitLabels();
    void setTabOrders();
    void centreOnDesktop();
    // The start count: Timer1 with its whole interval ahead, or stopped; either way no tick
    // that came early is waiting for the rest of it.
    void startCount();
    void stopCount();
    // Timer1's tick (or the rest after an early one): Timer1Timer once a whole interval has
    // passed since the count started.
    void startTimerTicked();
    // Runs ProcessaPedidos, writes its entry in the run log, then shows how it failed; true
    // only when it returned normally and the window closed at its end.
    bool runGeneration(RunStarter starter);
    // The run log's entry of the run just ended; a log that cannot be written is ignored.
    void logRun(const RunContext& context);
    void showRunError(const QString& message);
    // The line of the window that says why its last run did not start (another run holds the
    // database) and that it tries again; empty: hidden, taking no room.
    void showSituation(const QString& text);
    bool canStartRun() const { return !m_running && !m_runErrorOpen; }
    NetworkSettings networkInFile() const;

    QString m_settingsPath;

    QProgressBar* m_progressBar = nullptr;
    QLabel* m_settingsPlaceLabel = nullptr;
    QLabel* m_companyLabel = nullptr;
    NumberBox* m_companyBox = nullptr;
    QLabel* m_commissionUserLabel = nullptr;
    NumberBox* m_commissionUserBox = nullptr;
    QLabel* m_databaseLabel = nullptr;
    QLineEdit* m_databaseEdit = nullptr;
    QLabel* m_hostLabel = nullptr;
    QLineEdit* m_hostEdit = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLabel* m_userLabel = nullptr;
    LowerCaseEdit* m_userEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    LowerCaseEdit* m_passwordEdit = nullptr;
    QLabel* m_baseDateLabel = nullptr;
    DateBox* m_baseDateBox = nullptr;
    QLabel* m_movementTypeLabel = nullptr;
    NumberBox* m_movementTypeBox = nullptr;
    QCheckBox* m_pauseBox = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_generateButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTimer* m_startTimer = nullptr;
    QTimer* m_startRest = nullptr; // the rest of the interval after a tick that came early
    QLabel* m_situationLabel = nullptr;
    QElapsedTimer m_startCounted; // since the start count began

    // Each label's cell in the control table: where it starts and the least size it takes.
    QHash<QLabel*, QRect> m_labelCells;

    bool m_centred = false;
    bool m_running = false;
    // Set while the error display of a failed run is open: an unattended machine whose runs
    // keep failing must not stack one display per timer tick.
    bool m_runErrorOpen = false;
    bool m_closeRefused = false; // at the end of the run under way

    // What the current run did, for its entry in the run log.
    RunSummary m_summary;
    // A key of the settings file that the box took only as its fallback (a base date that is
    // no date, a movement type that is no number): the note a run's log entry carries while
    // the box still shows what it was loaded with.
    struct FallbackNote {
        std::function<QString()> boxText;
        QString loadedText;
        QString note;
    };
    QList<FallbackNote> m_fallbackNotes;
    void noteFallbacks();
    QStringList fallbackNotes() const;
    std::unique_ptr<GenerationRun> m_generator; // lives as long as the window
};
