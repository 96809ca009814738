#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>

#include "import_wizard_test_support.h"
#include "ui/importers/import_preview_table.h"

namespace fernhollow::ui::testing {
namespace {

// Every heading gets at least the height its contents ask for, each visible part of it the height
// of its own hint, and each label the height of its text at its width: nothing is squeezed or cut.
void expectNothingClipped(ImportPreviewTable& table) {
    const auto headers = table.findChildren<QFrame*>(QStringLiteral("importPreviewHeader"));
    ASSERT_EQ(static_cast<int>(headers.size()), table.columnCount());
    for (const QFrame* header : headers) {
        EXPECT_EQ(header->height(), table.headerRowHeight());
        EXPECT_GE(header->height(), header->sizeHint().height());
        for (const QWidget* part : header->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(header)) continue;
            EXPECT_GE(part->height(), part->sizeHint().height()) << part->objectName().toStdString();
            if (auto* label = qobject_cast<const QLabel*>(part)) {
                const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                                     Qt::TextWordWrap, label->text());
                EXPECT_LE(text.height(), label->height()) << label->text().toStdString();
                EXPECT_LE(text.width(), label->width()) << label->text().toStdString();
            }
            EXPECT_LE(part->geometry().bottom(), header->height()) << part->objectName().toStdString();
        }
    }
}

TEST(ImportPreviewTable, AFixedHeadingRowHoldsTheTallestHeadingWithoutClipping) {
    // The tallest headings the wizards make: a two-line bold name, the file's type, the picker,
    // the resolved note and a format picker, next to a plain one.
    std::vector<ImportPreviewColumn> columns(3);
    columns[0].name = QStringLiteral("Invoice amount including value added tax");
    columns[0].subtitle = QStringLiteral("DECIMAL(18,4)");
    columns[0].typeLabels = {QStringLiteral("As file"), QStringLiteral("Numeric")};
    columns[0].typeIndex = 1;
    columns[0].resolvedNote = QStringLiteral("\u2192 Numeric");
    columns[0].setting = ImportPreviewColumn::Setting::decimals;
    columns[0].settingIndex = 4;
    columns[1].name = QStringLiteral("Posting date of the ledger line");
    columns[1].subtitle = QStringLiteral("VARCHAR");
    columns[1].typeLabels = {QStringLiteral("As file"), QStringLiteral("Date")};
    columns[1].typeIndex = 1;
    columns[1].setting = ImportPreviewColumn::Setting::dateFormat;
    columns[2].name = QStringLiteral("Id");
    columns[2].typeLabels = {QStringLiteral("String")};
    const std::vector<std::vector<QString>> cells{{"12.3456", "31/01/2024", "1"}};

    for (const int fixed : {148, 168}) {
        ImportPreviewTable table;
        table.resize(600, 400);
        table.setHeaderRowHeight(fixed);
        table.setContents(columns, cells);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        EXPECT_EQ(table.headerRowHeight(), fixed);
        expectNothingClipped(table);
        // Long names: two lines, the second cut with an ellipsis.
        auto* name = table.findChild<QLabel*>(QStringLiteral("importPreviewHeaderName"));
        EXPECT_EQ(name->text().count(QLatin1Char('\n')), 1);
        EXPECT_TRUE(name->text().endsWith(QStringLiteral("\u2026"))) << name->text().toStdString();
        EXPECT_EQ(name->toolTip(), columns[0].name);
        fernhollow::testing::saveScreenshot(&table, QStringLiteral("importers"),
                                            QStringLiteral("preview_headings_%1").arg(fixed));
    }

    // Without a fixed height the row is as tall as the tallest heading (the one with every line
    // any wizard shows fills 148 exactly); a fixed height too small
    // for the headings grows to fit them rather than cut them.
    ImportPreviewTable free;
    free.setContents(columns, cells);
    free.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&free));
    const int needed = free.headerRowHeight();
    EXPECT_LE(needed, 148);
    ImportPreviewTable small;
    small.setHeaderRowHeight(40);
    small.setContents(columns, cells);
    small.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&small));
    EXPECT_EQ(small.headerRowHeight(), needed);
    expectNothingClipped(small);
}

}  // namespace
}  // namespace fernhollow::ui::testing
