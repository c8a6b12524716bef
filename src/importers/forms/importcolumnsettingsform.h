#pragma once
// The column-mapping dialog of the tabulated text import: one row per import
// column with the games column it goes to, chosen from a drop-down pick list
// ("<ignore data>", the games columns, the standard columns not switched on
// yet with a "*" in front). Created once with the main window and reused.

#include "importers/textimport.h"

#include <QDialog>

#include <string>
#include <vector>

class QDialogButtonBox;
class QTableWidget;

class TImportColumnSettingsForm final : public QDialog {
    Q_OBJECT
public:
    explicit TImportColumnSettingsForm(QWidget* parent = nullptr);

    // Fills the editor: a row per mapping entry, its destination cell a drop-down
    // of the pick list (plus the row's own entry when it is none of the list,
    // such as "<no destination>").
    void setMapping(const std::vector<ColumnMapping>& mapping,
                    const std::vector<std::string>& pickList);
    // The mapping as the editor shows it now.
    std::vector<ColumnMapping> mapping() const;

    // Shows the dialog modally; on OK the mapping takes the choices and true is
    // returned, on Cancel it stays as it was. Fits MappingDialog.
    bool execute(std::vector<ColumnMapping>& mapping, const std::vector<std::string>& pickList);
    // Execute as a MappingDialog.
    MappingDialog dialog();

    QTableWidget& editor() const { return *m_editor; }
    QDialogButtonBox& buttons() const { return *m_buttons; }

private:
    QTableWidget* m_editor;
    QDialogButtonBox* m_buttons;
    // The entries of each row's drop-down, as bytes.
    std::vector<std::vector<std::string>> m_entries;
    std::vector<std::string> m_columns;
};
