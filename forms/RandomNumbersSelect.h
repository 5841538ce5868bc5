// The manual random-number dialog: the list read from "rndnum.txt", the field with the number to
// hand over, OK and Close, and the number source through which a run waits for each number.
#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>

#include "Random.h"
#include "TextFile.h"

class QCloseEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class TBitBtn;
class QShowEvent;

namespace Ui {
class TRndNumbers;
}

// The lines of "rndnum.txt" as the list shows them: a view over the file's bytes, however many
// lines it has. The list is handed the lines a large batch at a time (every line of a file of
// numbers in the first), more as it is scrolled to its end or End is pressed, since a list view
// keeps a few bytes of layout for every row it has been told of.
class NumbersListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the lines; nothing is selected afterwards.
    void SetLines(TextLines lines);
    const TextLines& Lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    TextLines lines_;
    int shown_ = 0;  // the rows the list has been told of
};

// A list that tells of every mouse press once the press has been handled as a list handles it:
// a left press on a line selects that line; no other press moves or clears the selection (a
// press below the lines, Ctrl with the selected line, another button), nor does dragging.
// A key that moves to another line selects it and tells of the choice.
class MouseDownListBox : public QListView {
    Q_OBJECT
public:
    explicit MouseDownListBox(QWidget* parent = nullptr);

signals:
    void MouseDown();
    void KeyChoice();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Press(QMouseEvent* event);
};

class TRndNumbers : public QDialog {
    Q_OBJECT
public:
    explicit TRndNumbers(QWidget* parent = nullptr);
    ~TRndNumbers() override;

    // The published controls, named as in the layout.
    MouseDownListBox* RndNumList;
    QLineEdit* RndNum;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    // On the change from hidden to visible: the list is loaded again from "rndnum.txt".
    void FormShow();
    // Every close by the user (close box, Alt+F4, the Close button): the run stops asking.
    void FormClose();
    void RndNumListMouseDown();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::TRndNumbers* ui;
    // The lines the list shows, as loaded; a press reads the selected one from here.
    NumbersListModel* lines_;
};

extern TRndNumbers* RndNumbers;

// The two signals shared by the dialog and a run that waits for a number given by hand.
// NumberAccepted: OK was pressed, the text of RndNum is the number to take.
// ManualInputClosed: the user closed the dialog, the run stops asking.
extern bool NumberAccepted;
extern bool ManualInputClosed;

// The source of a run's numbers given by hand, working through RndNumbers. BeginRun clears both
// signals; Draw shows the dialog when asked, waits without using the processor until one of the
// signals is raised, and gives the converted text of RndNum, or nothing when the dialog was
// closed. A text that does not convert propagates as its conversion error.
NumberSource& ManualNumberSource();
