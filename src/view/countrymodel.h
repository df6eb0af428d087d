#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <array>
#include <vector>

#include "save/countryrec.h"
#include "view/celltext.h"

namespace tovix::view {

// The country table as the grid shows it: one row per record of the country list, in list order,
// twelve columns of texts written by Fill. The model keeps what a fill wrote (texts, the bold of
// major powers, the marks), so painting never reaches into a list that may be changing.
class CountryModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role { MarkedRole = Qt::UserRole + 1, MajorRole };

    explicit CountryModel(QObject* parent = nullptr);

    // Rewrites every row from `countries`. Rows that stay keep their positions, so the selection
    // and the current cell stay where they are, as in a grid of texts.
    void Fill(const save::CountryList& countries, char decimalSymbol);

    // The font of the grid: Arial, 11 pixels, bold. Rows of countries that are not major powers
    // are drawn in its regular weight.
    static QFont GridFont();

    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        std::array<QString, kColumnCount> texts;
        bool major = false;
        bool marked = false;
    };
    std::vector<Row> rows_;
    QFont boldFont_;
    QFont regularFont_;
};

}  // namespace tovix::view
