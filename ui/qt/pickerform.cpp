/*
 * Runs the dialog in which a ring is chosen for a request: a filterable, sortable list beside a
 * curve and a details note. The first paint queues judge(), which builds the form::RingPicker held
 * in picker_; PickerModel borrows a pointer to it and hands its rows to RingList. The filter,
 * kind, show-all and sort handlers change that picker and then call reform(), which resets the
 * model and brings selection, sort arrow, status, note and curve back in line with it. A move in
 * the list goes the other way, into the picker through select(). take() asks for confirmation
 * where the ring calls for it, stores the ring in taken_ and accepts the dialog.
 */
#include "ui/qt/pickerform.h"

#include "form/ringcurve.h"
#include "ui/qt/curvewidget.h"
#include "ui/qt/lookandfeel.h"
#include "ui/qt/reporterror.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <unordered_set>

namespace voltrane::qt {

using form::PickerColumn;
using form::PickerControl;
using form::PickerControlKind;
using form::PickerControlRow;

namespace {

QString qtText(const std::u32string &text) { return QString::fromStdU32String(text); }
QString qtText(const char *utf8) { return QString::fromUtf8(utf8); }

Qt::Alignment qtAlignment(form::Align align)
{
    return (align == form::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The width a column's widest text takes in the list, with the margins its
// cells draw it in. Texts that differ only in their digits are measured
// once, as the fonts' digits are all as wide as each other.
int widestCell(const QTreeView &view, const form::RingPicker &picker, PickerColumn column)
{
    std::unordered_set<std::u32string> shapes;
    std::u32string shape;
    for (const form::PickerRow &row : picker.judged()) {
        shape = row.cell(column).text;
        // Digits 1 to 9 become 0, so "12.7" and "38.1" both turn into "00.0" and the set keeps one
        // entry; "9.5" becomes "0.0", a shape of its own.
        for (char32_t &c : shape)
            if (c >= U'1' && c <= U'9')
                c = U'0';
        shapes.insert(shape);
    }
    const QFontMetrics metrics(view.font());
    int widest = 0;
    for (const std::u32string &each : shapes)
        widest = std::max(widest, metrics.horizontalAdvance(qtText(each)));
    // Qt's common style insets an item's text by this metric plus one pixel; the sum below counts
    // it for the left and the right side.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // With a widest text of 40, a margin of 3 and an average character of 6 the result is 40 + 6 +
    // 6 = 52. A column without text gives 0, so that the caller's maximum falls to the designed
    // width or the caption.
    return widest == 0 ? 0 : widest + 2 * margin + metrics.averageCharWidth();
}

}  // namespace

// ---- The model -------------------------------------------------------------------

PickerModel::PickerModel(const form::RingPicker *picker, QObject *parent) : QAbstractTableModel(parent), picker_(picker)
{
}

// The picker is borrowed, not owned: it must outlive its stay here or be replaced by null first,
// as the window's destructor does. The reset makes attached views drop the indexes they hold into
// the old rows.
void PickerModel::setPicker(const form::RingPicker *picker)
{
    beginResetModel();
    picker_ = picker;
    endResetModel();
}

// Called when the picker's rows have already changed; the reset makes the view read them again. It
// also clears the view's selection without a signal, so TPickerForm::reform has to restore it
// afterwards.
void PickerModel::reform()
{
    beginResetModel();
    endResetModel();
}

// A valid parent has no children, which keeps the table flat. Without a picker there are no rows,
// and data() relies on that.
int PickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !picker_ ? 0 : static_cast<int>(picker_->rowCount());
}

// The columns do not depend on the picker, so the header has its captions and can be sized before
// the rings are judged.
int PickerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(form::kPickerColumnCount);
}

QVariant PickerModel::data(const QModelIndex &index, int role) const
{
    // With no picker rowCount() is 0, so any row fails this test and picker_ is not dereferenced
    // while null.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const form::PickerRow &row = picker_->row(static_cast<std::size_t>(index.row()));
    const auto column = static_cast<PickerColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return qtText(row.cell(column).text);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(form::pickerColumn(column).align));
    case Qt::AccessibleTextRole:
        // The row's first cell is the one that has the keyboard focus.
        if (index.column() == 0)
            return qtText(row.accessibleText);
        return {};
    default:
        return {};
    }
}

QVariant PickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range go to the base class before the number is cast to
    // a PickerColumn.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const form::PickerColumnRow &column = form::pickerColumn(static_cast<PickerColumn>(section));
    switch (role) {
    case Qt::DisplayRole:
        return qtText(column.header);
    case Qt::ToolTipRole:
        return qtText(form::pickerHeaderTooltip(column.id));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(column.align));
    default:
        return {};
    }
}

// ---- The list --------------------------------------------------------------------

RingList::RingList(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // The current cell is kept in the first column, so the focus frame is drawn along the whole
    // row.
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    // Section -1 shows no arrow, which stands for the picker's own ranking. The view does not sort
    // by itself: a header click reaches TPickerForm::sortByColumn, and reform() sets the arrow
    // from the picker.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    header()->setSectionsMovable(false);
    // The last column keeps the width given to it instead of filling the rest of the view.
    header()->setStretchLastSection(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal carries a screen position, as contextMenuEvent sends it too, so the header's
    // local point is mapped first.
    connect(header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit sortMenuRequested(header()->mapToGlobal(pos)); });
}

void RingList::setEmptyText(const QString &text)
{
    if (text == emptyText_)
        return;
    emptyText_ = text;
    // The text is painted on the viewport, so the viewport is what needs the repaint.
    viewport()->update();
}

// Scrolls vertically and puts the horizontal position back. The current index sits in the first
// column, so without this each move to another row could swing a list scrolled to the right back
// to its left edge.
void RingList::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int columns = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(columns);
}

void RingList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter arrives with KeypadModifier set, so that flag is masked out; Enter with
    // Ctrl, Shift or Alt goes on to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Accepting stops the key from travelling on to QDialog, which would press the default
        // button for the same stroke. A held key is swallowed too, but its repeats request
        // nothing.
        event->accept();
        if (!event->isAutoRepeat())
            emit takeRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void RingList::contextMenuEvent(QContextMenuEvent *event)
{
    QPoint at = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: under the selected row, else in the list's middle.
        const QRect row = visualRect(currentIndex());
        // With no current row visualRect() gives an invalid rectangle, and the menu opens at the
        // middle of the viewport.
        const QPoint local = row.isValid() ? QPoint(viewport()->width() / 4, row.bottom()) : viewport()->rect().center();
        at = viewport()->mapToGlobal(local);
    }
    event->accept();
    emit sortMenuRequested(at);
}

void RingList::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    // Drawn over the base class's painting when the model has no rows. The text is set in
    // reform(), so a list that is still waiting to be judged stays blank.
    if (model() && model()->rowCount() == 0 && !emptyText_.isEmpty()) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::Text));
        const int margin = fontMetrics().height();
        painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText_);
    }
}

// ---- The window ------------------------------------------------------------------

TPickerForm::TPickerForm(const form::PickerRequest &request, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      request_(request)
{
    setObjectName(QStringLiteral("PickerForm"));
    setWindowTitle(qtText(form::kPickerCaption));
    setPalette(lightPalette());
    setAutoFillBackground(true);
    setFont(fontFor(form::kPickerFont));
    setSizeGripEnabled(false);

    for (const PickerControlRow &row : form::pickerFormControls())
        widgets_[static_cast<std::size_t>(row.id)] = createControl(row);
    // A second pass, because a label may come before the control it names in the table, and
    // setBuddy needs that widget to exist.
    for (const PickerControlRow &row : form::pickerFormControls()) {
        if (row.kind == PickerControlKind::Label && row.names != PickerControl::None)
            static_cast<QLabel *>(control(row.id))->setBuddy(control(row.names));
    }
    const std::vector<PickerControl> order = form::pickerTabOrder();
    // Links neighbours in pairs: for the order A, B, C the calls are (A, B) and (B, C).
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(control(order[i - 1]), control(order[i]));

    // The window opens at its design and is never made smaller (Qt's pixels
    // are the design's: kDesignDpi; the density scales them).
    const form::Size designed = form::pickerClientSize(kDesignDpi);
    const form::Size smallest{form::scaled(form::kPickerMinClientSize.width, kDesignDpi),
                              form::scaled(form::kPickerMinClientSize.height, kDesignDpi)};
    setMinimumSize(smallest.width, smallest.height);
    resize(designed.width, designed.height);
    // A hidden widget gets its resize event when it is shown, so the controls are placed here
    // directly.
    placeControls();

    // Until the rings are judged: nothing to take, nothing to draw.
    curve_->setCurve(form::RingCurve{});
    control(PickerControl::BtnPickerTake)->setEnabled(false);
    control(order.front())->setFocus();
}

TPickerForm::~TPickerForm()
{
    // The child widgets are destroyed by the base class, after this class's members are gone.
    // Cutting the connections first keeps a signal sent during that teardown from reaching
    // handlers that use picker_ or widgets_.
    for (QWidget *widget : widgets_)
        if (widget)
            widget->disconnect(this);
    if (list_) {
        // The selection model and the header are senders of their own, which the loop above does
        // not cover. This has to come before setModel(nullptr), which changes the selection model.
        list_->selectionModel()->disconnect(this);
        list_->header()->disconnect(this);
        list_->setModel(nullptr);
    }
    if (model_)
        model_->setPicker(nullptr);
}

void TPickerForm::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // After the window's first paint has reached the screen (the children
    // are painted after this, then flushed in one), the rings.
    if (!picker_ && !judgePosted_) {
        // Set before the call is posted, so that further paints arriving before judge() has run do
        // not queue it again.
        judgePosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { ReportingErrors(this, [this] { judge(); }); }, Qt::QueuedConnection);
    }
}

// Builds the picker once. It is reached from the queued call after the first paint, or earlier
// through judgedPicker() when the user acts first; whichever comes second returns at once.
void TPickerForm::judge()
{
    if (picker_)
        return;
    picker_.emplace(request_);
    // The model keeps the address of the object inside picker_. It stays good because the early
    // return above keeps picker_ from being filled a second time.
    model_->setPicker(&*picker_);
    for (const form::PickerColumnRow &column : form::pickerColumns()) {
        const int section = static_cast<int>(column.id);
        // The design's width, or the header's whole caption or the column's
        // widest text where wider.
        list_->header()->resizeSection(section, std::max({column.width, list_->header()->sectionSizeHint(section),
                                                          widestCell(*list_, *picker_, column.id)}));
    }
    reform();
    // Laid out now, so that the rows and the scroll bars they need are
    // painted together.
    list_->doItemsLayout();
}

// The way in for handlers that may run before the queued judging: it makes sure the picker exists.
// reform(), selectInView() and showSelection() use picker_ directly and need this to have
// happened.
form::RingPicker &TPickerForm::judgedPicker()
{
    judge();
    return *picker_;
}

const form::RingPicker &TPickerForm::picker() const
{
    // Judging only brings forward what the window does right after its
    // first paint anyway.
    return const_cast<TPickerForm *>(this)->judgedPicker();
}

// Makes the widget for one row of the table, owned by this window as its Qt parent, and connects
// its signals. The List and Curve rows also set list_, model_ and curve_, which the rest of the
// class uses without a test outside the destructor.
QWidget *TPickerForm::createControl(const PickerControlRow &row)
{
    const QString text = qtText(row.text);
    QWidget *widget = nullptr;
    switch (row.kind) {
    case PickerControlKind::Label:
        widget = new QLabel(text, this);
        break;
    case PickerControlKind::Edit: {
        auto *edit = new QLineEdit(this);
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &filter) {
            ReportingErrors(this, [&] {
                judgedPicker().setFilter(filter.toStdU32String());
                reform();
            });
        });
        // The arrows and pages move in the list while the filter is typed.
        edit->installEventFilter(this);
        widget = edit;
        break;
    }
    case PickerControlKind::Choice: {
        auto *choice = new QComboBox(this);
        for (const char *caption : form::kPickerKindCaptions)
            choice->addItem(qtText(caption));
        // Connected after the items are added: the first addItem moves the current index from -1
        // to 0 and would call this handler, and so judge the rings, during construction. The index
        // is cast to PickerKind, so the captions must stand in the order of that enum's values.
        connect(choice, &QComboBox::currentIndexChanged, this, [this](int index) {
            ReportingErrors(this, [&] {
                judgedPicker().setKind(static_cast<form::PickerKind>(index));
                reform();
            });
        });
        widget = choice;
        break;
    }
    case PickerControlKind::CheckBox: {
        auto *check = new QCheckBox(text, this);
        connect(check, &QCheckBox::toggled, this, [this](bool on) {
            ReportingErrors(this, [&] {
                judgedPicker().setShowAll(on);
                reform();
            });
        });
        widget = check;
        break;
    }
    case PickerControlKind::List: {
        list_ = new RingList(this);
        model_ = new PickerModel(nullptr, list_);
        list_->setModel(model_);
        // The model has no picker yet but already reports its columns, so the sections exist and
        // can take their designed widths. setModel must come first.
        for (const form::PickerColumnRow &column : form::pickerColumns())
            list_->header()->resizeSection(static_cast<int>(column.id), column.width);
        // setModel gives the view a new selection model, so this connection has to be made after
        // it and would be lost if the model were set again.
        connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) {
                    // Changes made by this class itself, here and in selectInView(), are not
                    // choices of the user and must not be written back to the picker.
                    if (selecting_)
                        return;
                    ReportingErrors(this, [&] {
                        if (current.isValid()) {
                            judgedPicker().select(static_cast<std::size_t>(current.row()));
                            if (current.column() != 0) {
                                // The row's first cell holds the focus: it reads the whole row.
                                selecting_ = true;
                                // A click on row 5, column 3 selects ring row 5 and then moves the
                                // current index to (5, 0). NoUpdate leaves the selected row as it
                                // is, and selecting_ stops the nested currentChanged from running
                                // this handler again.
                                list_->selectionModel()->setCurrentIndex(current.siblingAtColumn(0),
                                                                         QItemSelectionModel::NoUpdate);
                                selecting_ = false;
                            }
                        }
                        showSelection();
                    });
                });
        connect(list_->header(), &QHeaderView::sectionClicked, this, &TPickerForm::sortByColumn);
        connect(list_, &RingList::sortMenuRequested, this, &TPickerForm::showSortMenu);
        connect(list_, &RingList::takeRequested, this, &TPickerForm::BtnPickerTakeClick);
        connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (index.isValid())
                BtnPickerTakeClick();
        });
        widget = list_;
        break;
    }
    case PickerControlKind::Curve:
        curve_ = new CurveWidget(this);
        curve_->setFocusPolicy(Qt::NoFocus);
        widget = curve_;
        break;
    case PickerControlKind::Note: {
        auto *note = new QPlainTextEdit(this);
        note->setReadOnly(true);
        note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Once a click has put the focus in the note, Tab leaves it.
        note->setTabChangesFocus(true);
        note->setFocusPolicy(Qt::ClickFocus);  // selectable, not a tab stop
        widget = note;
        break;
    }
    case PickerControlKind::Button: {
        auto *button = new QPushButton(text, this);
        // QDialog presses the default button on an Enter that the focused widget leaves unhandled,
        // as the filter field does; the list handles its own Enter and arrives at the same
        // handler.
        if (row.id == form::kPickerDefaultButton) {
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &TPickerForm::BtnPickerTakeClick);
        } else if (row.id == form::kPickerCancelButton) {
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        }
        widget = button;
        break;
    }
    }
    widget->setObjectName(QString::fromLatin1(row.name));
    // An empty string sets no name and leaves Qt's own, such as a button's caption.
    if (*form::pickerAccessibleName(row.id))
        widget->setAccessibleName(qtText(form::pickerAccessibleName(row.id)));
    if (*form::pickerAccessibleDescription(row.id))
        widget->setAccessibleDescription(qtText(form::pickerAccessibleDescription(row.id)));
    return widget;
}

// Lays the controls out for the current client size. It runs before showStatus() on a resize,
// since that method measures from the list's new geometry.
void TPickerForm::placeControls()
{
    const form::Size client{width(), height()};
    for (const PickerControlRow &row : form::pickerFormControls()) {
        form::Rect rect = form::pickerControlRect(row.id, client, kDesignDpi);
        // The test is on the table's text, not on what the label shows now: a label that the table
        // leaves empty keeps its designed rectangle whatever is written in it later.
        if (row.kind == PickerControlKind::Label && *row.text) {
            const QSize text = control(row.id)->sizeHint();
            rect = form::grownToText(rect, text.width(), text.height());
        }
        control(row.id)->setGeometry(qtRect(rect));
    }
}

void TPickerForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ReportingErrors(this, [this] {
        placeControls();
        showStatus();
    });
}

// Hands the four navigation keys typed in the filter to the list while the focus stays in the
// field. Returning true keeps the field from acting on them as well; the list's currentChanged
// then updates the picker as for a key pressed there.
bool TPickerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == control(PickerControl::EdtPickerFilter) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QApplication::sendEvent(list_, event);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Brings the window in line with the picker after its rows, order or filter have changed; picker_
// must be filled. The model is reset first, since the selection is set by indexes into the new
// rows. showSelection() is called outright because selectInView() silences the signal that would
// otherwise lead to it.
void TPickerForm::reform()
{
    model_->reform();
    selectInView();
    const form::PickerSort &sort = picker_->sort();
    list_->header()->setSortIndicator(sort.column ? static_cast<int>(*sort.column) : -1,
                                      sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    list_->setEmptyText(qtText(picker_->emptyText()));
    list_->setAccessibleDescription(qtText(form::pickerListDescription(*picker_)));
    showStatus();
    showSelection();
}

// Copies the picker's selection into the view, the reverse of the currentChanged handler.
// selecting_ is held throughout, as both setCurrentIndex and clear can emit that signal.
void TPickerForm::selectInView()
{
    selecting_ = true;
    QItemSelectionModel *selection = list_->selectionModel();
    if (const std::optional<std::size_t> index = picker_->selected()) {
        const QModelIndex at = model_->index(static_cast<int>(*index), 0);
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollTo(at);
    } else {
        selection->clear();
    }
    selecting_ = false;
}

void TPickerForm::showSelection()
{
    // Null when nothing is selected: the curve is then noCurve(), the details are asked for with
    // no row, and the Take button is disabled.
    const form::PickerRow *row = picker_->selectedRow();
    form::RingCurve curve = row ? form::ringCurve(*row, picker_->request()) : form::noCurve();
    static_cast<QPlainTextEdit *>(control(PickerControl::TxtPickerDetails))
        ->setPlainText(qtText(form::pickerDetails(row, curve, picker_->request())));
    // Moved last, as the details text above is made from the same curve.
    curve_->setCurve(std::move(curve));
    control(PickerControl::BtnPickerTake)->setEnabled(row != nullptr);
}

// Also runs from resizeEvent before the rings are judged, when the text is empty.
void TPickerForm::showStatus()
{
    auto *status = static_cast<QLabel *>(control(PickerControl::LblPickerStatus));
    const QString text = picker_ ? qtText(picker_->statusText()) : QString();
    status->setAccessibleName(text);
    const QRect designed =
        qtRect(form::pickerControlRect(PickerControl::LblPickerStatus, form::Size{width(), height()}, kDesignDpi));
    // One line where it fits; else wrapped on the lines the band between the
    // list and the window's bottom holds, centred where the line would be;
    // else cut with «…», whole in its tooltip. Assistive technology reads
    // it whole.
    const QFontMetrics metrics = status->fontMetrics();
    // Each call starts again from one unwrapped line without a tooltip, so a window that has grown
    // loses the wrapping or the cut text of its narrower size.
    status->setWordWrap(false);
    status->setText(text);
    status->setToolTip(QString());
    QRect placed = designed;
    if (metrics.horizontalAdvance(text) > designed.width()) {
        // QRect::bottom() is the last row inside the rectangle, so the band starts one below it.
        const int bandTop = list_->geometry().bottom() + 1;
        const int bandBottom = height();
        status->setWordWrap(true);
        const int needed = status->heightForWidth(designed.width());
        if (needed <= bandBottom - bandTop) {
            placed.setHeight(needed);
            // With a band from 501 to 560, a designed centre at 545 and 40 needed, the top would
            // be 525 and is clamped to 560 - 40 = 520, so the text ends at the window's bottom.
            // The test above keeps the lower bound from passing the upper one, which std::clamp
            // requires.
            placed.moveTop(std::clamp(designed.center().y() - needed / 2, bandTop, bandBottom - needed));
        } else {
            status->setWordWrap(false);
            status->setText(metrics.elidedText(text, Qt::ElideRight, designed.width()));
            status->setToolTip(text);
        }
    }
    status->setGeometry(placed);
}

// Serves both header clicks and the sort menu. The section number is checked before it becomes a
// PickerColumn.
void TPickerForm::sortByColumn(int column)
{
    if (column < 0 || column >= static_cast<int>(form::kPickerColumnCount))
        return;
    ReportingErrors(this, [&] {
        judgedPicker().sortByColumn(static_cast<PickerColumn>(column));
        reform();
    });
}

void TPickerForm::showSortMenu(const QPoint &globalPos)
{
    ReportingErrors(this, [&] { sortMenu(globalPos); });
}

void TPickerForm::sortMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("MnuPickerSort"));
    // An action group is exclusive by default, so one item carries the mark. It is a child of the
    // menu and goes with it when this method returns.
    auto *group = new QActionGroup(&menu);
    const form::PickerSort &sort = judgedPicker().sort();
    QAction *ranking = menu.addAction(qtText(form::kPickerSortRankingItem));
    ranking->setCheckable(true);
    ranking->setChecked(!sort.column);
    ranking->setActionGroup(group);
    connect(ranking, &QAction::triggered, this, [this] {
        ReportingErrors(this, [this] {
            // picker_ can be used directly, as judgedPicker() above has filled it before the menu
            // opens. A default PickerSort has no column, which the first item shows as checked.
            picker_->setSort(form::PickerSort{});
            reform();
        });
    });
    menu.addSeparator();
    for (const form::PickerColumnRow &column : form::pickerColumns()) {
        QAction *action = menu.addAction(qtText(form::pickerSortItem(column.id, sort)));
        action->setCheckable(true);
        // An empty sort.column equals no column id, so under the ranking none of these items is
        // checked.
        action->setChecked(sort.column == column.id);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this, [this, id = column.id] { sortByColumn(static_cast<int>(id)); });
    }
    // Blocks until the menu closes, which keeps the local menu and its actions alive while a
    // choice is handled.
    menu.exec(globalPos);
}

void TPickerForm::BtnPickerTakeClick()
{
    ReportingErrors(this, [this] { take(); });
}

void TPickerForm::take()
{
    const form::PickerRow *row = judgedPicker().selectedRow();
    // Enter or a double-click in the list gets here without the button, so its disabled state does
    // not rule out an empty selection.
    if (!row)
        return;
    const std::u32string question = form::takeConfirmation(*row);
    // An empty question means that the ring is taken without asking.
    if (!question.empty()) {
        QMessageBox box(QMessageBox::Question, qtText(form::kTakeConfirmationCaption), qtText(question),
                        QMessageBox::NoButton, this);
        box.setTextFormat(Qt::PlainText);
        QPushButton *yes = box.addButton(qtText(form::kTakeConfirmationYes), QMessageBox::AcceptRole);
        QPushButton *no = box.addButton(qtText(form::kTakeConfirmationNo), QMessageBox::RejectRole);
        yes->setObjectName(QStringLiteral("BtnConfirmTake"));
        no->setObjectName(QStringLiteral("BtnConfirmCancel"));
        // Enter and Escape both answer no, so taking the ring needs a deliberate choice of the
        // other button. Closing the box counts as Escape and fails the comparison below.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        if (box.clickedButton() != yes)
            return;
    }
    // Stored before accept(), so the ring is in place by the time the dialog reports that it was
    // accepted. On the earlier returns taken_ is left untouched and the window stays open.
    taken_ = row->ring;
    accept();
}

}  // namespace voltrane::qt
