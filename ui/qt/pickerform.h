#pragma once

#include "form/picker.h"
#include "form/pickerformtable.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QTreeView>

#include <array>
#include <optional>

class QContextMenuEvent;
class QMenu;

namespace voltrane::qt {

class CurveWidget;

// The judged rings as a table model: each row a row of the picker's list as
// shown, each cell the text the form layer gives it, the headers with their
// units. The first cell of a row tells assistive technology the whole row
// with its headers. The order is the picker's: the model never sorts. It
// has no rows until it is given the picker.
class PickerModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit PickerModel(const form::RingPicker *picker = nullptr, QObject *parent = nullptr);

    void setPicker(const form::RingPicker *picker);
    // The picker's list changed (filter, kind, «показать все», sort).
    void reform();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const form::RingPicker *picker_;
};

// The list in report view: one row selected, moved by the arrows, Page Up and
// Down, Home and End; Enter and a double-click take the row; the context
// menu (a right click, the menu key or Shift+F10) sorts by any column, as a
// header click does. An empty list says why in its middle.
class RingList : public QTreeView {
    Q_OBJECT

public:
    explicit RingList(QWidget *parent = nullptr);

    void setEmptyText(const QString &text);
    const QString &emptyText() const { return emptyText_; }
    // Keeps the columns scrolled as they are when a row is brought into view:
    // moving up and down does not jump back to the first column.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void takeRequested();
    // The context menu at a point of the list's viewport or of its header
    // (global coordinates).
    void sortMenuRequested(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString emptyText_;
};

// The ring picker «Подбор кольца»: modal over the main window, centred on it,
// resizable and never smaller than its design. Its controls are made from
// the form layer's table in one loop and placed by their anchors; what they
// show comes from the form layer's RingPicker and the ring's curve. Enter
// presses «Выбрать» (in the list it takes the selected row), Escape and the
// close button «Отмена». A ring that does not work is taken after a
// confirmation naming its reason. The window takes nothing itself: the ring
// taken is the caller's to hand to the flow once it has closed. No exception
// leaves its handlers: one is shown in the error box (ReportingErrors).
//
// The window is first painted with its controls and nothing in its list,
// status line, curve and note; the rings are judged, the list filled and
// its columns sized right after that paint (or at once, when anything asks
// for them before it), a few milliseconds later.
class TPickerForm : public QDialog {
    Q_OBJECT

public:
    TPickerForm(const form::PickerRequest &request, QWidget *parent);
    // Its children go after its members (QWidget deletes them): the list
    // lets go of the model and the model of the rings first, and the
    // children's signals no longer reach the window.
    ~TPickerForm() override;

    QWidget *control(form::PickerControl control) const { return widgets_[static_cast<std::size_t>(control)]; }
    // Whether the rings are judged and shown yet.
    bool judged() const { return picker_.has_value(); }
    // The judged rings, judged and shown first if they are not yet (the
    // window's look after it is the same either way).
    const form::RingPicker &picker() const;
    // The ring taken once exec() returned Accepted; null otherwise.
    const Ring *takenRing() const { return taken_; }

    // «Выбрать», Enter, a double-click: the selected row, after the
    // confirmation a ring that does not work asks.
    void BtnPickerTakeClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createControl(const form::PickerControlRow &row);
    // The rings judged, the columns sized to their texts and the list shown;
    // once.
    void judge();
    form::RingPicker &judgedPicker();
    void placeControls();
    // After any change of the list: the model, the selection, the header's
    // sort mark, the status line and the empty list's words.
    void reform();
    // After a change of the selection: the curve, the details, «Выбрать».
    void showSelection();
    void selectInView();
    void sortByColumn(int column);
    void showSortMenu(const QPoint &globalPos);
    void sortMenu(const QPoint &globalPos);
    // BtnPickerTakeClick's work, which ReportingErrors runs.
    void take();
    void showStatus();

    form::PickerRequest request_;
    std::optional<form::RingPicker> picker_;
    bool judgePosted_ = false;
    PickerModel *model_ = nullptr;
    RingList *list_ = nullptr;
    CurveWidget *curve_ = nullptr;
    bool selecting_ = false;  // the window itself moves the view's selection
    const Ring *taken_ = nullptr;
    std::array<QWidget *, form::kPickerControlCount> widgets_{};
};

}  // namespace voltrane::qt
