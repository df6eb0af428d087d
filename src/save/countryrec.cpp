// SPDX-License-Identifier: GPL-3.0-or-later
#include "countryrec.h"

#include "error.h"

namespace tovix::save {

TCountryRec& CountryList::Item(long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= records_.size())
        ThrowListIndex(index);
    return records_[static_cast<std::size_t>(index)];
}

const TCountryRec& CountryList::Item(long long index) const {
    return const_cast<CountryList*>(this)->Item(index);
}

std::int32_t IntegerField(const TCountryRec& rec, Column column) {
    switch (column) {
        case Column::BadBoy:
            return rec.BadBoy;
        case Column::Land:
            return rec.Land;
        case Column::Naval:
            return rec.Naval;
        case Column::Stability:
            return rec.Stability;
        case Column::Trade:
            return rec.Trade;
        case Column::Infra:
            return rec.Infra;
        default:
            return 0;
    }
}

double FixedField(const TCountryRec& rec, Column column) {
    switch (column) {
        case Column::Treasury:
            return rec.Treasury;
        case Column::Income:
            return rec.Income;
        case Column::Inflation:
            return rec.Inflation;
        default:
            return 0;
    }
}

}  // namespace tovix::save
