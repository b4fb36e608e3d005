#include "mainform.h"

#include "aboutform.h"
#include "apptitle.h"
#include "calcerror.h"
#include "lookandfeel.h"
#include "reporterror.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace voltrane {

namespace {

enum class Kind { GroupBox, Label, Edit, Button, Picture };
enum class Handler { None, Filter, Converter, Toroid, About };

struct ControlRow {
    Kind kind;
    const char *name;
    const char *parent;  // "Window": the window itself
    QRect geometry;
    int tab;
    const char *text;  // UTF-8
    Qt::Alignment alignment;
    Handler handler;
};

constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Center = Qt::AlignCenter;

#define VOLTRANE_CONTROL_ROW(kind, name, parent, left, top, width, height, tab, text, alignment, handler) \
    {Kind::kind, #name, #parent, QRect(left, top, width, height), tab, text, alignment, Handler::handler},
const ControlRow kControls[] = {VOLTRANE_MAIN_FORM_CONTROLS(VOLTRANE_CONTROL_ROW)};
#undef VOLTRANE_CONTROL_ROW

// Designed client area at 96 dpi.
constexpr QSize kClientSize(787, 436);

// Input fields whose default texts are fractions, written with the current
// separator so that the defaults parse wherever the program runs.
constexpr const char *kFractionalDefaults[] = {"Edit3", "Edit14"};

QString separatorText(char32_t separator)
{
    return QString::fromUcs4(&separator, 1);
}

}  // namespace

char32_t TMainForm::systemDecimalSeparator()
{
    const QList<uint> ucs4 = QLocale::system().decimalPoint().toUcs4();
    return ucs4.isEmpty() ? U'.' : static_cast<char32_t>(ucs4.front());
}

TMainForm::TMainForm(SeparatorSource separatorSource, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      separatorSource_(std::move(separatorSource)),
      separator_(separatorSource_())
{
    // FormCreate
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setPalette(lightPalette());
    setAutoFillBackground(true);
    setFont(tahoma(11));
    resize(kClientSize);

    QHash<QString, QWidget *> byName;
    QHash<QString, int> groupTabs;
    struct TabStop {
        int groupTab;
        int tab;
        QWidget *widget;
    };
    std::vector<TabStop> tabStops;

    for (const ControlRow &row : kControls) {
        const QString name = QString::fromLatin1(row.name);
        const QString parentName = QString::fromLatin1(row.parent);
        const bool topLevel = parentName == QLatin1String("Window");
        QWidget *parentWidget = topLevel ? this : byName.value(parentName);
        const QString text = QString::fromUtf8(row.text);
        QWidget *widget = nullptr;
        switch (row.kind) {
        case Kind::GroupBox:
            widget = new QGroupBox(text, parentWidget);
            break;
        case Kind::Label:
        case Kind::Picture:
            widget = new QLabel(text, parentWidget);
            break;
        case Kind::Edit: {
            auto *edit = new QLineEdit(text, parentWidget);
            edit->setAlignment(row.alignment);
            edits_.insert(name, edit);
            widget = edit;
            break;
        }
        case Kind::Button:
            widget = new QPushButton(text, parentWidget);
            break;
        }
        widget->setObjectName(name);
        if (row.kind != Kind::Picture)
            widget->setFont(verdana(16));
        widget->setGeometry(row.geometry);
        if (row.kind == Kind::Label) {
            // The designed width is the text's width in Verdana; where another
            // font stands in, the label grows rather than clip its text.
            widget->resize(widget->sizeHint().expandedTo(row.geometry.size()));
        }
        byName.insert(name, widget);

        // Tab moves through the window's groups and buttons in their order,
        // and through each group's controls in theirs.
        if (row.kind == Kind::GroupBox)
            groupTabs.insert(name, row.tab);
        else if (row.tab >= 0)
            tabStops.push_back({topLevel ? row.tab : groupTabs.value(parentName), topLevel ? 0 : row.tab, widget});

        switch (row.handler) {
        case Handler::None:
            break;
        case Handler::Filter:
            widget->installEventFilter(this);
            break;
        case Handler::Converter:
            connect(static_cast<QPushButton *>(widget), &QPushButton::clicked, this,
                    &TMainForm::BtnCalcConverterClick);
            break;
        case Handler::Toroid:
            connect(static_cast<QPushButton *>(widget), &QPushButton::clicked, this,
                    &TMainForm::BtnCalcToroidClick);
            break;
        case Handler::About:
            connect(static_cast<QPushButton *>(widget), &QPushButton::clicked, this,
                    &TMainForm::BtnAboutClick);
            break;
        }
    }

#define VOLTRANE_BIND_CONTROL(kind, name, ...) \
    name = static_cast<kind##Widget *>(byName.value(QStringLiteral(#name)));
    VOLTRANE_MAIN_FORM_CONTROLS(VOLTRANE_BIND_CONTROL)
#undef VOLTRANE_BIND_CONTROL

    // Each LabelN names EditN, so a screen reader announces the field by it.
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("Label")))
            continue;
        auto *label = static_cast<QLabel *>(it.value());
        label->setBuddy(edits_.value(QLatin1String("Edit") + it.key().mid(5)));
    }

    std::stable_sort(tabStops.begin(), tabStops.end(), [](const TabStop &a, const TabStop &b) {
        return a.groupTab != b.groupTab ? a.groupTab < b.groupTab : a.tab < b.tab;
    });
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        setTabOrder(tabStops[i - 1].widget, tabStops[i].widget);

    for (const char *name : kFractionalDefaults) {
        QLineEdit *edit = edits_.value(QString::fromLatin1(name));
        edit->setText(edit->text().replace(u',', separatorText(separator_)));
    }

    ImgInductor->setAccessibleName(QStringLiteral("Кольцевой сердечник"));
    ImgInductor->setAccessibleDescription(QStringLiteral(
        "Кольцевой сердечник прямоугольного сечения: D1 — наружный диаметр, "
        "D2 — внутренний диаметр, h — высота"));
    loadPicture();
}

void TMainForm::loadPicture()
{
    // Decode only the size the screen shows.
    const bool highDpi = qApp->devicePixelRatio() > 1.0;
    QImageReader reader(highDpi ? QStringLiteral(":/voltrane/inductor@2x.png")
                                : QStringLiteral(":/voltrane/inductor.png"));
    QPixmap picture = QPixmap::fromImageReader(&reader);
    picture.setDevicePixelRatio(highDpi ? 2.0 : 1.0);
    ImgInductor->setPixmap(picture);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        emit firstPainted();
    }
}

void TMainForm::FormShow()
{
    // The results are in the fields before the window is first painted; an
    // error box waits until the window is on screen.
    if (runConverter(Report::AfterShow))
        runToroid(Report::AfterShow);
}

void TMainForm::BtnCalcConverterClick()
{
    runConverter(Report::Now);
}

void TMainForm::BtnCalcToroidClick()
{
    runToroid(Report::Now);
}

bool TMainForm::runConverter(Report report)
{
    return runCalculation([this](const ResultSink &out) {
        calcConverter({fieldText(Edit4), fieldText(Edit7), fieldText(Edit2), fieldText(Edit8),
                       fieldText(Edit9), fieldText(Edit1)},
                      separator_, out);
    }, report);
}

bool TMainForm::runToroid(Report report)
{
    return runCalculation([this](const ResultSink &out) {
        calcToroid({fieldText(Edit3), fieldText(Edit12), fieldText(Edit14), fieldText(Edit18),
                    fieldText(Edit15), fieldText(Edit16)},
                   separator_, out);
    }, report);
}

void TMainForm::BtnAboutClick()
{
    TAboutForm about(this);
    about.exec();
}

bool TMainForm::runCalculation(const std::function<void(const ResultSink &)> &calculation,
                               Report report)
{
    QString message;
    try {
        calculation([this](std::string_view field, const std::u32string &text) {
            writeResult(field, text);
        });
        return true;
    } catch (const CalcError &e) {
        message = QString::fromStdString(e.message());
    } catch (const std::exception &e) {
        // Out of memory on an absurd paste, say: still never past the event loop.
        message = QString::fromLocal8Bit(e.what());
    }
    if (report == Report::Now)
        ReportError(this, message);
    else
        QTimer::singleShot(0, this, [this, message] { ReportError(this, message); });
    return false;
}

void TMainForm::writeResult(std::string_view field, const std::u32string &text)
{
    QLineEdit *edit = edits_.value(QString::fromLatin1(field.data(), static_cast<int>(field.size())));
    Q_ASSERT(edit);
    edit->setText(QString::fromStdU32String(text));
}

std::u32string TMainForm::fieldText(const QLineEdit *edit) const
{
    return edit->text().toStdU32String();
}

void TMainForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        separator_ = separatorSource_();
    QWidget::changeEvent(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return Edit4KeyPress(static_cast<QLineEdit *>(watched), static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool TMainForm::Edit4KeyPress(QLineEdit *edit, QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;  // focus moves and deleting keep working
    default:
        break;
    }
    const QString typed = event->text();
    if (typed.isEmpty())
        return false;  // no character: arrows, Home, End, function keys
    if (typed.size() == 1) {
        const QChar c = typed.front();
        if ((c >= u'0' && c <= u'9') || c == u'\b')
            return false;
        if (c == u',' || c == u'.') {
            const QString separator = separatorText(separator_);
            if (typed == separator)
                return false;
            edit->insert(separator);
            return true;
        }
    }
    return true;  // letters, blanks, signs, Enter, Escape, Ctrl+C/V/X ...
}

}  // namespace voltrane
