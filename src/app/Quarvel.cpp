// The main window: its controls, its event handlers, the start count, and the window side of
// a generation run and of the settings file.
#include "app/Quarvel.h"

#include "app/AppTitle.h"
#include "app/DateBox.h"
#include "app/ErrorDisplay.h"
#include "app/LowerCaseEdit.h"
#include "app/NumberBox.h"
#include "core/Errors.h"
#include "core/FailureMessage.h"
#include "run/GenerationRun.h"
#include "runlog/RunLog.h"
#include "settings/IniFile.h"
#include "settings/NumberText.h"
#include "settings/SettingsTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {

constexpr int ClientWidth = 414;
constexpr int ClientHeight = 351;
constexpr int StartDelayMs = 20000;
// The free column right of the boxes, under the progress bar and the settings' caption, down
// to the pause box: room for a refusal on a single server, whole.
const QRect SituationCell(244, 34, 166, 200);

// `text` cut at its end with "…" where, wrapped at `width`, it would take more than `height`
// in `metrics`.
QString fittedText(const QString& text, const QFontMetrics& metrics, int width, int height) {
    auto fits = [&](const QString& candidate) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, candidate).height() <= height;
    };
    if (fits(text))
        return text;
    qsizetype shortest = 0;
    qsizetype longest = text.size();
    while (shortest < longest) {
        const qsizetype middle = (shortest + longest + 1) / 2;
        if (fits(text.left(middle) + u'…'))
            shortest = middle;
        else
            longest = middle - 1;
    }
    return text.left(shortest).trimmed() + u'…';
}

// The password box masks every character with "*", whatever the platform's style uses.
class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

template <typename W> W* placed(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    return placed(new QPushButton(caption, parent), name, left, top, 75, 25);
}

} // namespace

Quarvel::Quarvel(const QString& settingsPath, QWidget* parent)
    : QWidget(parent), m_settingsPath(settingsPath), m_generator(std::make_unique<GenerationRun>(*this)) {
    m_generator->setObserver(m_summary);
    m_generator->setProgram(QStringLiteral("QuarvelAutomatico"));
    setObjectName(QStringLiteral("Form_Quarvel"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Quarvel Automático MMN"));
    // The operators' screens were laid out for this font; where it is missing the nearest
    // sans-serif at the same pixel size keeps the boxes' text inside their borders.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(ClientWidth, ClientHeight);

    createControls();
    setTabOrders();
    centreOnDesktop();

    // The 20-second count starts before the settings are read, so a tick can come while an
    // error display of the load is open. The operator is promised the whole 20 seconds: a
    // coarse timer may fire up to 5 % early, so the timer is a precise one.
    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("Timer1"));
    m_startTimer->setTimerType(Qt::PreciseTimer);
    m_startTimer->setInterval(StartDelayMs);
    connect(m_startTimer, &QTimer::timeout, this, &Quarvel::startTimerTicked);
    m_startRest = new QTimer(this);
    m_startRest->setObjectName(QStringLiteral("Timer1Rest"));
    m_startRest->setTimerType(Qt::PreciseTimer);
    m_startRest->setSingleShot(true);
    connect(m_startRest, &QTimer::timeout, this, &Quarvel::startTimerTicked);
    startCount();

    FormCreate();
}

Quarvel::~Quarvel() {
    // The date box may complain about its text as it loses the focus while the window goes.
    disconnect(m_baseDateBox, nullptr, this, nullptr);
}

void Quarvel::createControls() {
    createHeader();
    createSettingsBoxes();
    createRunControls();
    fitLabels();

    connect(m_cancelButton, &QPushButton::clicked, this, &Quarvel::Button1Click);
    connect(m_saveButton, &QPushButton::clicked, this, &Quarvel::Button2Click);
    connect(m_generateButton, &QPushButton::clicked, this, &Quarvel::Button3Click);
    connect(m_pauseBox, &QCheckBox::toggled, this, &Quarvel::CheckBox1Click);
}

// The progress bar, and the line that says where the settings live.
void Quarvel::createHeader() {
    m_progressBar = placed(new QProgressBar(this), "ProgressBar1", 0, 0, ClientWidth, 16);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);

    m_settingsPlaceLabel =
        addLabel("Label10", QStringLiteral("configuração no ERP.ini em QUARVELAUTOMATICO"), {0, 16, ClientWidth, 13});
    QFont bold = m_settingsPlaceLabel->font();
    bold.setBold(true);
    m_settingsPlaceLabel->setFont(bold);
    QPalette red = m_settingsPlaceLabel->palette();
    // On the button-face background a label draws with the button-text role.
    red.setColor(QPalette::WindowText, Qt::red);
    red.setColor(QPalette::ButtonText, Qt::red);
    m_settingsPlaceLabel->setPalette(red);
}

// The record's codes and the connection's boxes.
void Quarvel::createSettingsBoxes() {
    // The boxes' contents before a load are the window's own, not an absent key's default (SettingsTable.cpp).
    m_companyLabel = addLabel("Label1", QStringLiteral("Empresa:"), {68, 37, 44, 13});
    m_companyBox = placed(new NumberBox(this), "empresa", 116, 32, 65, 21);
    m_companyBox->setValue(1);
    m_commissionUserLabel = addLabel("Label2", QStringLiteral("Usuário:"), {72, 59, 39, 13});
    m_commissionUserBox = placed(new NumberBox(this), "usuario", 116, 56, 65, 21);
    m_commissionUserBox->setValue(37);
    // What comissao_clie's INT columns hold: a run lets the operator type while it writes, and
    // a code typed past them would be written clipped (settingRefusal()).
    m_companyBox->setRange(MinRecordCode, MaxRecordCode);
    m_commissionUserBox->setRange(MinRecordCode, MaxRecordCode);
    m_databaseLabel = addLabel("Label3", QStringLiteral("Banco:"), {79, 84, 34, 13});
    m_databaseEdit = placed(new QLineEdit(this), "banco", 116, 80, 121, 21);
    m_hostLabel = addLabel("Label4", QStringLiteral("Host:"), {87, 106, 25, 13});
    m_hostEdit = placed(new QLineEdit(this), "host", 116, 104, 121, 21);
    m_portLabel = addLabel("Label7", QStringLiteral("Porta"), {87, 130, 25, 13});
    m_portEdit = placed(new QLineEdit(this), "porta", 116, 128, 121, 21);
    m_userLabel = addLabel("Label5", QStringLiteral("Usuario:"), {74, 156, 39, 13});
    m_userEdit = placed(new LowerCaseEdit(this), "Edit1", 116, 152, 121, 21);
    m_passwordLabel = addLabel("Label6", QStringLiteral("Senha:"), {79, 179, 34, 13});
    m_passwordEdit = placed(new LowerCaseEdit(this), "Edit2", 116, 176, 121, 21);
    auto* mask = new StarMaskStyle;
    mask->setParent(this);
    m_passwordEdit->setStyle(mask);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
}

// The period's boxes, the buttons and the window's own line.
void Quarvel::createRunControls() {
    m_baseDateLabel = addLabel("Label8", QStringLiteral("Data base:"), {60, 203, 52, 13});
    m_baseDateBox = placed(new DateBox(this), "DateEdit1", 116, 200, 121, 21);
    connect(m_baseDateBox, &DateBox::invalidDate, this,
            [this](const QString& message) { showErrorDisplay(this, message); });
    m_movementTypeLabel = addLabel("Label9", QStringLiteral("Tipo de movimento:"), {20, 229, 93, 13});
    m_movementTypeBox = placed(new NumberBox(this), "tipomovimento", 116, 224, 65, 21);
    m_movementTypeBox->setValue(1);
    m_pauseBox = placed(new QCheckBox(QStringLiteral("Pausar geração"), this), "CheckBox1", 208, 238, 97, 17);
    m_saveButton = button(this, "Button2", QStringLiteral("Salvar"), 118, 256);
    m_generateButton = button(this, "Button3", QStringLiteral("gerar"), 206, 256);
    m_cancelButton = button(this, "Button1", QStringLiteral("Cancelar"), 168, 320);
    m_situationLabel = placed(new QLabel(this), "situacao", SituationCell.left(), SituationCell.top(),
                              SituationCell.width(), SituationCell.height());
    m_situationLabel->setWordWrap(true);
    m_situationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_situationLabel->setTextFormat(Qt::PlainText);
    m_situationLabel->hide();
}

QLabel* Quarvel::addLabel(const char* name, const QString& caption, const QRect& cell) {
    auto* widget = placed(new QLabel(caption, this), name, cell.left(), cell.top(), cell.width(), cell.height());
    m_labelCells.insert(widget, cell);
    return widget;
}

// The cells of the control table were measured in the font the operators' screens had; in
// any other font a caption may be wider than its cell and would lose its end. So a label
// sizes itself to its caption, as the platform's labels do: it keeps its left and top, and
// grows (never shrinks) to the width and height its caption needs in its own font.
void Quarvel::fitLabel(QLabel* widget) {
    const QRect cell = m_labelCells.value(widget);
    const QSize needed = widget->sizeHint();
    widget->setGeometry(cell.left(), cell.top(), qMax(cell.width(), needed.width()),
                        qMax(cell.height(), needed.height()));
}

void Quarvel::fitLabels() {
    for (auto it = m_labelCells.cbegin(); it != m_labelCells.cend(); ++it)
        fitLabel(it.key());
}

// A label whose caption or font changes asks its parent for a new layout once the window is
// visible; a change made while it is hidden is caught when it is shown.
bool Quarvel::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        fitLabels();
    return QWidget::event(event);
}

void Quarvel::setTabOrders() {
    // The progress bar holds a place in the order but never takes the focus, so the chain
    // skips it; a box that passes its focus on is linked through the widget that takes it.
    const QList<QWidget*> order = {m_cancelButton,   m_progressBar, m_companyBox,  m_commissionUserBox,
                                   m_databaseEdit,   m_hostEdit,    m_userEdit,    m_passwordEdit,
                                   m_portEdit,       m_saveButton,  m_baseDateBox, m_movementTypeBox,
                                   m_generateButton, m_pauseBox};
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        QWidget* target = widget;
        if (target->focusPolicy() == Qt::NoFocus && target->focusProxy())
            target = target->focusProxy();
        if (target->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, target);
        previous = target;
    }
}

// The whole window, frame included, sits in the middle of the desktop; the frame is known
// only once the window is about to be shown, so the first show places it again.
void Quarvel::centreOnDesktop() {
    if (const QScreen* desktop = screen()) {
        const QRect area = desktop->availableGeometry();
        const QSize outer = frameGeometry().size();
        move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
    }
}

void Quarvel::showEvent(QShowEvent* event) {
    fitLabels();
    if (!m_centred) {
        m_centred = true;
        centreOnDesktop();
    }
    QWidget::showEvent(event);
}

// ---- handlers

void Quarvel::FormCreate() {
    // The window opens even when the file holds a value it cannot take: the operator reads
    // why, and the boxes after that key keep what they held.
    try {
        loadSettings(m_settingsPath, *this);
        noteFallbacks();
    } catch (...) {
        showErrorDisplay(nullptr, currentFailureMessage(QStringLiteral("Erro inesperado")));
    }
}

void Quarvel::noteFallbacks() {
    m_fallbackNotes.clear();
    const IniFile file(m_settingsPath);
    const QList<QPair<SettingsKey, std::function<QString()>>> boxes{
        {SettingsKey::Database, [this] { return m_baseDateBox->text(); }},
        {SettingsKey::TipoMovimento, [this] { return m_movementTypeBox->text(); }}};
    for (const auto& [key, boxText] : boxes) {
        const SettingsRow& row = settingsRow(key);
        const QString text =
            file.readString(settingsSection(), QString::fromLatin1(row.name), QString::fromLatin1(row.defaultText));
        try {
            if (readSetting(row, text).fallback)
                m_fallbackNotes.append(
                    {boxText, boxText(), settingFallbackNote(row, QFileInfo(m_settingsPath).fileName(), text)});
        } catch (const AppError&) {
            // A text the box could not take at all stopped the loading, which said so.
        }
    }
}

QStringList Quarvel::fallbackNotes() const {
    QStringList notes;
    for (const FallbackNote& fallback : m_fallbackNotes) {
        if (fallback.boxText() == fallback.loadedText)
            notes << fallback.note;
    }
    return notes;
}

void Quarvel::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

void Quarvel::FormClose(QCloseEvent* event) {
    try {
        SalvaConfiguracao(m_settingsPath, *this);
    } catch (...) {
        // Closing without the settings would lose the operator's edits; stay open instead.
        event->ignore();
        showErrorDisplay(this, currentFailureMessage(QStringLiteral("Erro inesperado")));
        return;
    }
    event->accept();
}

void Quarvel::Button1Click() {
    close();
}

void Quarvel::Button2Click() {
    try {
        SalvaConfiguracao(m_settingsPath, *this);
    } catch (...) {
        showErrorDisplay(this, currentFailureMessage(QStringLiteral("Erro inesperado")));
    }
}

void Quarvel::Button3Click() {
    if (!canStartRun())
        return;
    runGeneration(RunStarter::Button);
}

void Quarvel::CheckBox1Click() {
    if (m_pauseBox->isChecked())
        stopCount();
    else
        startCount();
}

void Quarvel::Timer1Timer() {
    // A tick during a run, or while a failed run's error is on screen, waits for the next.
    if (!canStartRun())
        return;
    // A failed run keeps the timer going so that an unattended machine tries again.
    if (runGeneration(RunStarter::Timer))
        stopCount();
}

void Quarvel::startCount() {
    m_startRest->stop();
    m_startTimer->start();
    m_startCounted.start();
}

void Quarvel::stopCount() {
    m_startRest->stop();
    m_startTimer->stop();
}

// Even a precise timer may wake a moment early on some platforms: such a tick only sets the
// rest of the interval going. A tick on time starts the count afresh, so that the next one
// comes a whole interval after this one.
void Quarvel::startTimerTicked() {
    const qint64 rest = m_startTimer->interval() - m_startCounted.elapsed();
    if (rest > 0) {
        m_startRest->start(int(rest));
        return;
    }
    startCount();
    Timer1Timer();
}

bool Quarvel::runGeneration(RunStarter starter) {
    m_running = true;
    m_closeRefused = false;
    m_summary = RunSummary();
    m_summary.settingsNotes = fallbackNotes();
    // The boxes as the run reads them when it connects, right at its start.
    const RunContext context{starter,
                             m_hostEdit->text(),
                             m_portEdit->text(),
                             m_databaseEdit->text(),
                             m_userEdit->text(),
                             m_passwordEdit->text()};
    // A company or user code the record's columns cannot hold is shown as a failed run: the
    // run does not even connect (valuesRefusal()).
    const RunEnding ending = runToEnd(*m_generator, QStringLiteral("Erro inesperado na geração das comissões"));
    m_running = false;
    // The entry goes first: an error display on an unattended machine may stay open for
    // hours, and the log must already tell what happened.
    logRun(context);
    // Another run holds the database: nothing is wrong here, and a box would hold the timer's
    // next try until someone closed it. The window says so in its own line and tries again at
    // the next tick, as after any failed timed run.
    if (ending.outcome == RunEnding::Outcome::Refused) {
        showSituation(ending.shown + (m_startTimer->isActive()
                                          ? QStringLiteral(" A janela tenta de novo a cada 20 segundos.")
                                          : QString()));
        return false;
    }
    showSituation(QString());
    if (ending.failed())
        showRunError(ending.shown);
    // A refused close has already shown why (the settings could not be saved); the run still
    // counts as failed so that a timed run is tried again.
    return ending.returned() && !m_closeRefused;
}

QString Quarvel::valuesRefusal() const {
    // With no host there is no run to refuse.
    if (m_hostEdit->text().isEmpty())
        return QString();
    QString refusal = settingRefusal(SettingsKey::Empresa, company());
    if (refusal.isEmpty())
        refusal = settingRefusal(SettingsKey::UsuarioComissao, commissionUser());
    return refusal;
}

void Quarvel::logRun(const RunContext& context) {
    m_summary.finish();
    // A run that stopped at the empty host test tried nothing and leaves no entry.
    if (m_summary.outcome == RunSummary::Outcome::NotRun)
        return;
    RunLog(m_settingsPath).append(m_summary, context);
}

void Quarvel::showRunError(const QString& message) {
    m_runErrorOpen = true;
    showErrorDisplay(this, message);
    m_runErrorOpen = false;
}

void Quarvel::showSituation(const QString& text) {
    m_situationLabel->setToolTip(text);
    m_situationLabel->setText(
        fittedText(text, m_situationLabel->fontMetrics(), m_situationLabel->width(), m_situationLabel->height()));
    m_situationLabel->setVisible(!text.isEmpty());
}

// ---- RunWindow

RunConnection Quarvel::connection() const {
    RunConnection connection;
    connection.port = ServerPort::fromText(m_portEdit->text());
    connection.settings = {m_hostEdit->text(), connection.port.number(), m_databaseEdit->text(),
                           m_userEdit->text(), m_passwordEdit->text(),   networkInFile()};
    return connection;
}

NetworkSettings Quarvel::networkInFile() const {
    return networkSettingsOf(networkKeysInFile(m_settingsPath));
}

BaseDate Quarvel::baseDate() const {
    return m_baseDateBox->baseDate();
}

qint64 Quarvel::movementType() const {
    return m_movementTypeBox->value();
}

qint64 Quarvel::company() const {
    return m_companyBox->value();
}

qint64 Quarvel::commissionUser() const {
    return m_commissionUserBox->value();
}

void Quarvel::resetProgress(int maximum) {
    // The run got past the claim and walks: whatever refused the one before is over.
    showSituation(QString());
    // A bar whose maximum equals its minimum is drawn as busy, as if orders were being
    // walked; with no order to walk the operator sees an empty bar instead.
    m_progressBar->setRange(0, qMax(maximum, 1));
    m_progressBar->setValue(0);
}

void Quarvel::advanceProgress() {
    m_progressBar->setValue(m_progressBar->value() + 1);
}

void Quarvel::setProgressPosition(int position) {
    m_progressBar->setValue(position);
}

void Quarvel::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, AppTitle, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Quarvel::processEvents() {
    QCoreApplication::processEvents();
}

void Quarvel::processEventsWhileWaiting() {
    processEvents();
}

void Quarvel::closeWindow() {
    m_closeRefused = !close();
}

// ---- SettingsBoxes

// Each box takes its key's value as the settings table reads the text: a number box's text
// that is not a number stops the load with the reading's error.
void Quarvel::setBoxText(SettingsKey key, const QString& text) {
    const SettingValue value = readSetting(settingsRow(key), text).value;
    switch (key) {
    case SettingsKey::Host:
        m_hostEdit->setText(std::get<QString>(value));
        break;
    case SettingsKey::Banco:
        m_databaseEdit->setText(std::get<QString>(value));
        break;
    case SettingsKey::Porta:
        m_portEdit->setText(std::get<QString>(value));
        break;
    case SettingsKey::Usuario:
        m_userEdit->setText(std::get<QString>(value));
        break;
    case SettingsKey::Senha:
        m_passwordEdit->setText(std::get<QString>(value));
        break;
    case SettingsKey::Empresa:
        m_companyBox->setValue(std::get<qint64>(value));
        break;
    case SettingsKey::UsuarioComissao:
        m_commissionUserBox->setValue(std::get<qint64>(value));
        break;
    case SettingsKey::Database:
        m_baseDateBox->showDate(std::get<QDate>(value));
        break;
    case SettingsKey::TipoMovimento:
        m_movementTypeBox->setValue(std::get<qint64>(value));
        break;
    case SettingsKey::Ssl:
    case SettingsKey::SslCa:
    case SettingsKey::SslVerificarNome:
    case SettingsKey::TempoLimite:
        break; // no box: read from the file when a run starts (networkInFile())
    }
}

QString Quarvel::boxText(SettingsKey key) const {
    switch (key) {
    case SettingsKey::Host:
        return m_hostEdit->text();
    case SettingsKey::Banco:
        return m_databaseEdit->text();
    case SettingsKey::Porta:
        return m_portEdit->text();
    case SettingsKey::Usuario:
        return m_userEdit->text();
    case SettingsKey::Senha:
        return m_passwordEdit->text();
    case SettingsKey::Empresa:
        return m_companyBox->settingsText();
    case SettingsKey::UsuarioComissao:
        return m_commissionUserBox->settingsText();
    case SettingsKey::Database:
        return m_baseDateBox->text();
    case SettingsKey::TipoMovimento:
        return QString::number(m_movementTypeBox->value());
    case SettingsKey::Ssl:
    case SettingsKey::SslCa:
    case SettingsKey::SslVerificarNome:
    case SettingsKey::TempoLimite:
        break; // no box: the window never writes these keys
    }
    return QString();
}
