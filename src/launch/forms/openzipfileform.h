#pragma once
// The member-choice dialog: lists the members of a compressed file and lets
// the user pick one, in one of four views (large symbols, small symbols, list,
// details).

#include "engine/velmora.h"

#include <QDialog>

class QAction;
class QDialogButtonBox;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

class TOpenZipFileForm final : public QDialog {
    Q_OBJECT
public:
    enum class ViewMode { LargeSymbols, SmallSymbols, List, Details };

    explicit TOpenZipFileForm(QWidget* parent = nullptr);

    // Shows the member lines (six TAB-separated fields each).
    void setMembers(const StringList& memberLines);
    void setViewMode(ViewMode mode);
    ViewMode currentViewMode() const { return m_mode; }
    // The index of the selected line; -1 when none.
    int selectedIndex() const;
    void selectIndex(int index);
    bool canAccept() const;

    // Runs the dialog for an archive's member lines: the chosen line's index, or
    // -1 on Cancel. Fits MemberChooser.
    int choose(const std::string& archive, const StringList& memberLines);

private:
    void updateOk();

    QStandardItemModel* m_model;
    QStackedWidget* m_views;
    QListView* m_list;
    QTreeView* m_details;
    QDialogButtonBox* m_buttons;
    ViewMode m_mode = ViewMode::Details;
};
