#pragma once

#include <set>
#include <string>

#include <QAbstractTableModel>

#include "core/records/db_value.h"

namespace fernhollow::ui {

// The command log entries of a view, one row each, with their tick boxes. The SQL command is
// always the stored text: what a user selects or copies is what ran.
class CommandLogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { tick, edit, time, source, duration, command, status, columnCount_ };
    static constexpr int kCommandRole = Qt::UserRole + 1;  // the stored command text
    static constexpr int kErrorRole = Qt::UserRole + 2;    // true for an error entry

    explicit CommandLogTableModel(QObject* parent = nullptr);

    void setEntries(DbRows entries);
    const DbRows& entries() const { return entries_; }
    const std::set<std::string>& ticked() const { return ticked_; }
    void setTicked(std::set<std::string> ticked);
    // Every non-empty log id shown: none, some or all of them ticked.
    Qt::CheckState allTickedState() const;
    void tickAll(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void tickedChanged();

private:
    DbRows entries_;
    std::set<std::string> ticked_;
};

}  // namespace fernhollow::ui
