#include "ui/qt/mainform.h"

#include "form/keyfilter.h"
#include "identity/identity.h"
#include "ui/qt/aboutform.h"
#include "ui/qt/inputfield.h"
#include "ui/qt/lookandfeel.h"
#include "ui/qt/pickerform.h"
#include "ui/qt/reporterror.h"
#include "ui/qt/resultfield.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <future>

namespace voltrane::qt {

using form::Control;
using form::ControlKind;
using form::ControlRow;

namespace {

QString qtText(const std::u32string &text) { return QString::fromStdU32String(text); }

// The window's key of a command of the form layer's.
QKeySequence qtKeys(const form::KeyChord &keys)
{
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, keys.control);
    modifiers.setFlag(Qt::ShiftModifier, keys.shift);
    modifiers.setFlag(Qt::AltModifier, keys.alt);
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(keys.key)));
}

// The inductor's picture at the size the screen shows: decoded from the PNG,
// the slowest part of the window to make (QImage and its reader work on any
// thread).
QImage decodePicture(bool highDpi)
{
    QImageReader reader(highDpi ? QStringLiteral(":/voltrane/inductor@2x.png")
                                : QStringLiteral(":/voltrane/inductor.png"));
    return reader.read();
}

Qt::Alignment qtAlignment(form::Align align)
{
    // Anything other than Center is drawn left; AlignCenter already includes vertical centring, so
    // only the left case has to add it.
    return align == form::Align::Center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

char32_t TMainForm::systemDecimalSeparator()
{
    // Taken as UCS-4 so that a separator outside the 16-bit range stays one character. If the
    // locale gives several characters only the first counts, and if it gives none the point is
    // used.
    const QList<uint> ucs4 = QLocale::system().decimalPoint().toUcs4();
    return ucs4.isEmpty() ? U'.' : static_cast<char32_t>(ucs4.front());
}

TMainForm::TMainForm(SeparatorSource separatorSource, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      separatorSource_(std::move(separatorSource)),
      separator_(separatorSource_())
{
    // FormCreate
    // The picture is decoded on a thread of its own while the controls are
    // made, and is in its place before the window shows.
    std::future<QImage> picture =
        std::async(std::launch::async | std::launch::deferred, decodePicture, qApp->devicePixelRatio() > 1.0);
    setObjectName(QString::fromLatin1(form::controlName(Control::MainForm)));
    setWindowTitle(QString::fromUtf8(identity::kAppTitle));
    setPalette(lightPalette());
    setAutoFillBackground(true);
    setFont(fontFor(form::kWindowFont));
    resize(form::kMainClientSize.width, form::kMainClientSize.height);
    // Smaller would hide controls; larger is allowed, the layout fixed (Qt's
    // pixels are the design's at any density).
    setMinimumSize(form::kMainClientSize.width, form::kMainClientSize.height);
    widgets_[static_cast<std::size_t>(Control::MainForm)] = this;

    for (const ControlRow &row : form::mainFormControls())
        widgets_[static_cast<std::size_t>(row.id)] = createControl(row);

    // Labels are the fields' buddies, so a screen reader announces each field by its label.
    for (const ControlRow &row : form::mainFormControls()) {
        if (row.kind == ControlKind::Label)
            static_cast<QLabel *>(control(row.id))->setBuddy(control(form::fieldNamedBy(row.id)));
    }
    const std::vector<Control> order = form::tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(control(order[i - 1]), control(order[i]));
    // No result belongs to any input yet: every field starts from its view.
    flow_.refitAll();
    showCarryOver(flow_.carryOverState());
    auto *copy = new QShortcut(qtKeys(form::kCopyDesign.keys), this);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &TMainForm::copyDesign);

    loadPicture(picture.get());
}

QWidget *TMainForm::createControl(const ControlRow &row)
{
    QWidget *parentWidget = control(row.parent);
    const QString text = QString::fromUtf8(row.text);
    QWidget *widget = nullptr;
    switch (row.kind) {
    case ControlKind::GroupBox:
        widget = new QGroupBox(text, parentWidget);
        break;
    case ControlKind::Label:
    case ControlKind::Picture:
        widget = new QLabel(text, parentWidget);
        break;
    case ControlKind::Edit: {
        QLineEdit *field = nullptr;
        // Every change of the text goes to the flow, which tells an edit
        // (another text) from a write of the same one.
        FittedField *fitted = nullptr;
        if (form::isResultField(row.id)) {
            auto *result = new ResultField(parentWidget);
            connect(result, &QLineEdit::textChanged, this, [this, id = row.id] { flow_.resultEdited(id); });
            fitted = result;
        } else {
            auto *input = new InputField(qtText(form::defaultText(row.id, separator_)), parentWidget);
            connect(input, &QLineEdit::textChanged, this, [this, id = row.id] { flow_.inputEdited(id); });
            fitted = input;
        }
        connect(fitted, &FittedField::measureChanged, this, [this, id = row.id] { flow_.refit(id); });
        field = fitted;
        field->setAlignment(qtAlignment(row.align));
        field->installEventFilter(this);
        widget = field;
        break;
    }
    case ControlKind::Button: {
        auto *button = new QPushButton(text, parentWidget);
        button->setAutoDefault(false);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, id = row.id] {
            flow_.click(
                id, separator_, [this] { BtnAboutClick(); },
                [this](const form::PickerRequest &request) { BtnPickRingClick(request); });
        });
        widget = button;
        break;
    }
    }
    widget->setObjectName(QString::fromLatin1(row.name));
    if (form::usesControlFont(row.id) && row.kind != ControlKind::Edit)  // a field sizes its own
        widget->setFont(fontFor(form::kControlFont));
    if (row.kind == ControlKind::Label) {
        const QSize text = widget->sizeHint();
        widget->setGeometry(qtRect(form::grownToText(row.rect, text.width(), text.height())));
    } else {
        widget->setGeometry(qtRect(row.rect));
    }
    if (*form::accessibleName(row.id))
        widget->setAccessibleName(QString::fromUtf8(form::accessibleName(row.id)));
    if (*form::accessibleDescription(row.id))
        widget->setAccessibleDescription(QString::fromUtf8(form::accessibleDescription(row.id)));
    return widget;
}

// The cast is unchecked: field must be a row of kind Edit whose widget already exists.
QLineEdit *TMainForm::edit(Control field) const
{
    return static_cast<QLineEdit *>(control(field));
}

// Also unchecked: only rows for which form::isResultField holds are created as a ResultField.
ResultField *TMainForm::resultField(Control field) const
{
    return static_cast<ResultField *>(control(field));
}

InputField *TMainForm::inputField(Control field) const
{
    return static_cast<InputField *>(control(field));
}

void TMainForm::loadPicture(const QImage &image)
{
    const bool highDpi = qApp->devicePixelRatio() > 1.0;
    QPixmap picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(highDpi ? 2.0 : 1.0);
    static_cast<QLabel *>(control(Control::ImgInductor))->setPixmap(picture);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come when the window is shown again; the flag limits the first calculations
    // to one run.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Set before the signal, so a slot that causes another paint cannot make it fire twice.
    if (!painted_) {
        painted_ = true;
        emit firstPainted();
    }
}

void TMainForm::FormShow()
{
    // The results are in the fields before the window is first painted; an
    // error box waits until the window is on screen.
    flow_.firstShow(separator_);
}

void TMainForm::BtnAboutClick()
{
    TAboutForm about(this);
    about.exec();
}

void TMainForm::BtnPickRingClick(const form::PickerRequest &request)
{
    // The picker closes first; then the ring taken goes into the ring group
    // and its calculation runs, its error box over this window. Nothing of
    // the picker reaches the event loop: a failure shows its error box.
    const Ring *taken = nullptr;
    ReportingErrors(this, [&] {
        TPickerForm picker(request, this);
        if (picker.exec() == QDialog::Accepted)
            taken = picker.takenRing();
    });
    if (taken)
        flow_.takeRing(*taken, separator_);
}

std::u32string TMainForm::fieldText(Control field) const
{
    return edit(field)->text().toStdU32String();
}

form::ResultMetrics TMainForm::resultMetrics(Control field) const
{
    return resultField(field)->metrics();
}

void TMainForm::showView(Control field, const form::ResultView &view)
{
    resultField(field)->showView(view);
}

void TMainForm::setInputText(Control field, const std::u32string &text)
{
    // As typed: the change makes the group's results stale (textChanged).
    // Should the user come to edit it, it starts from the leading digits.
    edit(field)->setText(qtText(text));
    edit(field)->setCursorPosition(0);
}

form::FieldMetrics TMainForm::inputMetrics(Control field) const
{
    return inputField(field)->metrics();
}

void TMainForm::showInputView(Control field, const form::InputView &view)
{
    inputField(field)->showView(view);
}

void TMainForm::showCarryOver(const form::CarryOverState &state)
{
    // Qt shows a disabled button's tooltip, so the reason is there on hover;
    // enabled, it says what the button carries where.
    QWidget *button = control(Control::BtnCarryOver);
    button->setEnabled(state.enabled);
    button->setToolTip(qtText(state.toolTip));
    button->setAccessibleDescription(qtText(state.description));
}

void TMainForm::copyDesign()
{
    QGuiApplication::clipboard()->setText(qtText(flow_.designSummary()));
}

// For any timing but Now the box waits for the event loop. The message is captured by value
// because boxText may be gone by then, and with this as the timer's context nothing runs once the
// window is destroyed.
void TMainForm::reportError(const std::u32string &boxText, form::ReportTiming timing)
{
    const QString message = qtText(boxText);
    if (timing == form::ReportTiming::Now)
        ReportError(this, message);
    else
        QTimer::singleShot(0, this, [this, message] { ReportError(this, message); });
}

void TMainForm::changeEvent(QEvent *event)
{
    // Only separator_ changes here; texts already in the fields are not rewritten.
    if (event->type() == QEvent::LocaleChange)
        separator_ = separatorSource_();
    QWidget::changeEvent(event);
}

// The position in widgets_ is the Control's value. object must not be null, as it would match the
// first empty slot.
form::Control TMainForm::controlOf(const QObject *object) const
{
    const auto found = std::find(widgets_.begin(), widgets_.end(), object);
    return found == widgets_.end() ? Control::None : static_cast<Control>(found - widgets_.begin());
}

bool TMainForm::isInputField(const QObject *object) const
{
    const Control control = controlOf(object);
    return control != Control::None && control != Control::MainForm && form::isInputField(control);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (auto *button = qobject_cast<QPushButton *>(watched))
            return buttonKeyPress(button, key);
        if (auto *field = qobject_cast<FittedField *>(watched)) {
            // Whatever the key, the tooltip the focus showed goes (Escape
            // and the keys the filter swallows too).
            field->hideFocusToolTip();
            // The keyboard's way to the context menu, besides the Menu key.
            if (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
                showFieldContextMenu(field, field->mapToGlobal(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
                return true;
            }
        }
        if (isInputField(watched))
            return Edit4KeyPress(static_cast<QLineEdit *>(watched), key);
        break;
    }
    case QEvent::FocusIn:
        if (auto *field = qobject_cast<QLineEdit *>(watched))
            fieldFocusIn(field, static_cast<QFocusEvent *>(event));
        break;
    case QEvent::ContextMenu:
        if (const Control field = controlOf(watched);
            field != Control::None && field != Control::MainForm && form::controlRow(field).kind == ControlKind::Edit) {
            showFieldContextMenu(static_cast<QLineEdit *>(watched), static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TMainForm::buttonKeyPress(QPushButton *button, QKeyEvent *event)
{
    // No button is the window's default, so Enter in a field presses none;
    // on a focused button it is the key users expect to press it with.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, so that one is ignored; Ctrl+Enter, for
    // example, is left to Qt.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A held key is swallowed without clicking, so one long press runs the handler once.
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

void TMainForm::fieldFocusIn(QLineEdit *field, const QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::ActiveWindowFocusReason:
        // Typing then replaces the value instead of joining the digits
        // already there (a mouse click places the caret where it points).
        field->selectAll();
        break;
    default:
        break;
    }
}

void TMainForm::showFieldContextMenu(QLineEdit *field, const QPoint &globalPos)
{
    QMenu *menu = field->createStandardContextMenu();
    if (isInputField(field)) {
        for (QAction *action : menu->actions()) {
            action->setText(action->text().section(QLatin1Char('\t'), 0, 0));
            action->setShortcutVisibleInContextMenu(false);
        }
    }
    menu->addSeparator();
    QAction *copy = menu->addAction(QString::fromUtf8(form::kCopyDesign.caption), this, &TMainForm::copyDesign);
    copy->setObjectName(QStringLiteral("ActCopyDesign"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool TMainForm::Edit4KeyPress(QLineEdit *field, QKeyEvent *event)
{
    switch (event->key()) {
    // Tested before the text, because these keys can carry a control character that would
    // otherwise go to the filter.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;  // focus moves and deleting keep working
    default:
        break;
    }
    const std::u32string typed = event->text().toStdU32String();
    if (typed.empty())
        return false;  // no character: arrows, Home, End, function keys
    // A key that yields several characters at once is swallowed whole, since the filter judges one
    // at a time.
    if (typed.size() != 1)
        return true;
    switch (form::filterTypedCharacter(typed.front(), separator_)) {
    case form::KeyDecision::Pass:
        return false;
    case form::KeyDecision::TypeSeparator:
        // Inserts separator_ in place of the typed character, replacing any selection; textChanged
        // then tells flow_ as for ordinary typing. The key itself is swallowed, or both characters
        // would appear.
        field->insert(qtText(std::u32string(1, separator_)));
        return true;
    case form::KeyDecision::Swallow:
        return true;
    }
    return true;
}

}  // namespace voltrane::qt
