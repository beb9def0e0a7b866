// The main window: its controls, its event handlers, the run guard, and the window side of
// a generation run and of the settings file.
#include "Quarvel.h"

#include "AppTitle.h"
#include "DateBox.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "FailureMessage.h"
#include "LowerCaseEdit.h"
#include "NumberBox.h"
#include "RunLog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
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
    : QWidget(parent), m_settingsPath(settingsPath), m_generator(*this) {
    m_generator.setObserver(m_summary);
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
    // error display of the load is open.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(StartDelayMs);
    connect(Timer1, &QTimer::timeout, this, &Quarvel::Timer1Timer);
    Timer1->start();

    FormCreate();
}

Quarvel::~Quarvel() {
    // The date box may complain about its text as it loses the focus while the window goes.
    disconnect(DateEdit1, nullptr, this, nullptr);
}

void Quarvel::createControls() {
    ProgressBar1 = placed(new QProgressBar(this), "ProgressBar1", 0, 0, ClientWidth, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label10 =
        addLabel("Label10", QStringLiteral("configuração no ERP.ini em QUARVELAUTOMATICO"), {0, 16, ClientWidth, 13});
    QFont bold = Label10->font();
    bold.setBold(true);
    Label10->setFont(bold);
    QPalette red = Label10->palette();
    // On the button-face background a label draws with the button-text role.
    red.setColor(QPalette::WindowText, Qt::red);
    red.setColor(QPalette::ButtonText, Qt::red);
    Label10->setPalette(red);

    Label1 = addLabel("Label1", QStringLiteral("Empresa:"), {68, 37, 44, 13});
    empresa = placed(new NumberBox(this), "empresa", 116, 32, 65, 21);
    empresa->setValue(1);
    Label2 = addLabel("Label2", QStringLiteral("Usuário:"), {72, 59, 39, 13});
    usuario = placed(new NumberBox(this), "usuario", 116, 56, 65, 21);
    usuario->setValue(37);
    Label3 = addLabel("Label3", QStringLiteral("Banco:"), {79, 84, 34, 13});
    banco = placed(new QLineEdit(this), "banco", 116, 80, 121, 21);
    Label4 = addLabel("Label4", QStringLiteral("Host:"), {87, 106, 25, 13});
    host = placed(new QLineEdit(this), "host", 116, 104, 121, 21);
    Label7 = addLabel("Label7", QStringLiteral("Porta"), {87, 130, 25, 13});
    porta = placed(new QLineEdit(this), "porta", 116, 128, 121, 21);
    Label5 = addLabel("Label5", QStringLiteral("Usuario:"), {74, 156, 39, 13});
    Edit1 = placed(new LowerCaseEdit(this), "Edit1", 116, 152, 121, 21);
    Label6 = addLabel("Label6", QStringLiteral("Senha:"), {79, 179, 34, 13});
    Edit2 = placed(new LowerCaseEdit(this), "Edit2", 116, 176, 121, 21);
    auto* mask = new StarMaskStyle;
    mask->setParent(this);
    Edit2->setStyle(mask);
    Edit2->setEchoMode(QLineEdit::Password);
    Label8 = addLabel("Label8", QStringLiteral("Data base:"), {60, 203, 52, 13});
    DateEdit1 = placed(new DateBox(this), "DateEdit1", 116, 200, 121, 21);
    connect(DateEdit1, &DateBox::invalidDate, this,
            [this](const QString& message) { showErrorDisplay(this, message); });
    Label9 = addLabel("Label9", QStringLiteral("Tipo de movimento:"), {20, 229, 93, 13});
    tipomovimento = placed(new NumberBox(this), "tipomovimento", 116, 224, 65, 21);
    tipomovimento->setValue(1);
    CheckBox1 = placed(new QCheckBox(QStringLiteral("Pausar geração"), this), "CheckBox1", 208, 238, 97, 17);
    Button2 = button(this, "Button2", QStringLiteral("Salvar"), 118, 256);
    Button3 = button(this, "Button3", QStringLiteral("gerar"), 206, 256);
    Button1 = button(this, "Button1", QStringLiteral("Cancelar"), 168, 320);

    fitLabels();

    connect(Button1, &QPushButton::clicked, this, &Quarvel::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Quarvel::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Quarvel::Button3Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &Quarvel::CheckBox1Click);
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
    const QList<QWidget*> order = {Button1, ProgressBar1, empresa, usuario,   banco,         host,    Edit1,
                                   Edit2,   porta,        Button2, DateEdit1, tipomovimento, Button3, CheckBox1};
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
    } catch (...) {
        showErrorDisplay(nullptr, currentFailureMessage(QStringLiteral("Erro inesperado")));
    }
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
    if (CheckBox1->isChecked())
        Timer1->stop();
    else
        Timer1->start();
}

void Quarvel::Timer1Timer() {
    // A tick during a run, or while a failed run's error is on screen, waits for the next.
    if (!canStartRun())
        return;
    // A failed run keeps the timer going so that an unattended machine tries again.
    if (runGeneration(RunStarter::Timer))
        Timer1->stop();
}

bool Quarvel::runGeneration(RunStarter starter) {
    m_running = true;
    m_summary = RunSummary();
    // The boxes as the run reads them when it connects, right at its start.
    const RunContext context{starter, hostText(), portText(), databaseText(), userText(), passwordText()};
    bool returnedNormally = false;
    bool failed = false;
    QString failure;
    // Nothing may escape into the event loop: a run's failure ends the run, not the program.
    try {
        m_generator.ProcessaPedidos();
        returnedNormally = true;
    } catch (const SilentAbort&) {
    } catch (...) {
        failed = true;
        failure = currentFailureMessage(QStringLiteral("Erro inesperado na geração das comissões"));
    }
    m_running = false;
    // The entry goes first: an error display on an unattended machine may stay open for
    // hours, and the log must already tell what happened.
    logRun(context, failure);
    if (failed)
        showRunError(failure);
    return returnedNormally;
}

void Quarvel::logRun(const RunContext& context, const QString& failure) {
    m_summary.finish();
    // A run that stopped at the empty host test tried nothing and leaves no entry.
    if (m_summary.outcome == RunSummary::Outcome::NotRun)
        return;
    if (m_summary.outcome == RunSummary::Outcome::Stopped && m_summary.failure.isEmpty())
        m_summary.failure = failure;
    RunLog(m_settingsPath).append(m_summary, context);
}

void Quarvel::showRunError(const QString& message) {
    m_runErrorOpen = true;
    showErrorDisplay(this, message);
    m_runErrorOpen = false;
}

// ---- RunWindow

QString Quarvel::hostText() const {
    return host->text();
}

QString Quarvel::databaseText() const {
    return banco->text();
}

QString Quarvel::portText() const {
    return porta->text();
}

QString Quarvel::userText() const {
    return Edit1->text();
}

QString Quarvel::passwordText() const {
    return Edit2->text();
}

QString Quarvel::baseDateText() const {
    return DateEdit1->text();
}

QDate Quarvel::baseDate() const {
    return DateEdit1->date();
}

qint64 Quarvel::movementType() const {
    return tipomovimento->value();
}

qint64 Quarvel::company() const {
    return empresa->value();
}

qint64 Quarvel::commissionUser() const {
    return usuario->value();
}

void Quarvel::resetProgress(int maximum) {
    // A bar whose maximum equals its minimum is drawn as busy, as if orders were being
    // walked; with no order to walk the operator sees an empty bar instead.
    ProgressBar1->setRange(0, qMax(maximum, 1));
    ProgressBar1->setValue(0);
}

void Quarvel::advanceProgress() {
    ProgressBar1->setValue(ProgressBar1->value() + 1);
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
    // A refused close has already shown why (the settings could not be saved); the run
    // must still count as failed so that a timed run is tried again.
    if (!close())
        throw SilentAbort();
}

// ---- SettingsBoxes

void Quarvel::setBoxText(SettingsKey key, const QString& text) {
    switch (key) {
    case SettingsKey::Host:
        host->setText(text);
        break;
    case SettingsKey::Banco:
        banco->setText(text);
        break;
    case SettingsKey::Porta:
        porta->setText(text);
        break;
    case SettingsKey::Usuario:
        Edit1->setText(text);
        break;
    case SettingsKey::Senha:
        Edit2->setText(text);
        break;
    case SettingsKey::Empresa:
        empresa->setTextFromSettings(text);
        break;
    case SettingsKey::UsuarioComissao:
        usuario->setTextFromSettings(text);
        break;
    case SettingsKey::Database:
        DateEdit1->setText(text);
        break;
    case SettingsKey::TipoMovimento:
        tipomovimento->setValue(text.toLongLong());
        break;
    }
}

QString Quarvel::boxText(SettingsKey key) const {
    switch (key) {
    case SettingsKey::Host:
        return host->text();
    case SettingsKey::Banco:
        return banco->text();
    case SettingsKey::Porta:
        return porta->text();
    case SettingsKey::Usuario:
        return Edit1->text();
    case SettingsKey::Senha:
        return Edit2->text();
    case SettingsKey::Empresa:
        return empresa->settingsText();
    case SettingsKey::UsuarioComissao:
        return usuario->settingsText();
    case SettingsKey::Database:
        return DateEdit1->text();
    case SettingsKey::TipoMovimento:
        return QString::number(tipomovimento->value());
    }
    return QString();
}
