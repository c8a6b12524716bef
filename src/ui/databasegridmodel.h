#pragma once
// The item model of a catalogue table: adapts a TDatabaseGrid without copying
// it. Row r of the model is record r + 1; column c is column c.

#include "engine/databasegrid.h"

#include <QAbstractTableModel>
#include <QColor>

QColor toQColor(Color color);
Color fromQColor(const QColor& color);

class DatabaseGridModel final : public QAbstractTableModel, private GridObserver {
    Q_OBJECT
public:
    // Roles beyond Qt's own.
    enum Role {
        MarkedRole = Qt::UserRole + 1, // bool: the record is marked
        RawTextRole,                   // QString: the cell itself (a lookup cell's key)
        ColumnTypeRole,                // QString: "Text", "Number" or "File"
        ColumnNameRole,                // QString: the column's name
        OwnerDrawRole,                 // bool: the column is painted by its owner
        ShortenedFileRole,             // bool: a file column shown with shortened paths
        WrappedTextRole,               // bool: the text is shown in lines (it holds CRs)
    };
    static constexpr int MaxPaintedBytes = 32767;

    explicit DatabaseGridModel(TDatabaseGrid& table, QObject* parent = nullptr);
    ~DatabaseGridModel() override;

    // The table; only while hasTable(): a model may outlive its table, and then
    // shows nothing.
    TDatabaseGrid& databaseGrid() const { return m_table; }
    bool hasTable() const { return !m_tableGone; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Whether a cell is edited through the lookup combobox.
    bool isLookupEditable(int col) const;
    // The keys of the target table (in record order) with their shown values.
    QList<QPair<QString, QString>> lookupItems(int col, int row) const;

Q_SIGNALS:
    void currentCellChanged(int col, int row);
    void structureChanged();

private:
    void beginInsertRecords(int firstRow, int count) override;
    void endInsertRecords() override;
    void beginRemoveRecords(int firstRow, int count) override;
    void endRemoveRecords() override;
    void beginReset() override;
    void endReset() override;
    void cellsChanged(int firstRow, int lastRow) override;
    void marksChanged() override;
    void currentCellMoved(int col, int row) override;
    void tableDestroyed(TDatabaseGrid& table) override;

    TDatabaseGrid& m_table;
    bool m_tableGone = false;
};
