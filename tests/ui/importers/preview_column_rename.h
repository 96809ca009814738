#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>
#include <QTest>

#include "support/gtest_qtry.h"
#include "ui/importers/import_preview_table.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::testing {

// The name typed into a preview column's header: a double-click on the name, the text replaced, Enter.
inline void renamePreviewColumn(ui::ImportPreviewTable* preview, int column, const QString& name) {
    QWidget* label = preview->nameLabel(column);
    ASSERT_NE(label, nullptr);
    QTest::mouseDClick(label, Qt::LeftButton);
    auto* edit = label->parentWidget()->findChild<QLineEdit*>(QStringLiteral("importPreviewNameEdit"));
    ASSERT_NE(edit, nullptr);
    QTRY_VERIFY(edit->isVisible());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A name the grid refuses: the window's message bar gives `reason` and the column keeps its name.
inline void expectPreviewRenameRefused(ui::ImportPreviewTable* preview, int column, const QString& name,
                                       const QString& reason) {
    const QString kept = preview->headerName(column);
    renamePreviewColumn(preview, column, name);
    QWidget* window = preview->window();
    QTRY_VERIFY(ui::MessageBar::current(window) && ui::MessageBar::current(window)->isVisible());
    EXPECT_EQ(ui::MessageBar::current(window)->text(), reason);
    EXPECT_EQ(preview->headerName(column), kept);
}

}  // namespace fernhollow::testing
