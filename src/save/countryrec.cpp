// SPDX-License-Identifier: GPL-3.0-or-later
#include "countryrec.h"

#include "error.h"

namespace tovix::save {

TCountryRec& CountryList::Item(long long index) {
    // A negative index is tested before the cast, which would turn it into a huge unsigned number.
    if (index < 0 || static_cast<unsigned long long>(index) >= records_.size())
        ThrowListIndex(index);
    return records_[static_cast<std::size_t>(index)];
}

const TCountryRec& CountryList::Item(long long index) const {
    // Casting const away is sound because the other overload modifies nothing; both share one
    // bounds check.
    return const_cast<CountryList*>(this)->Item(index);
}

std::int32_t IntegerField(const TCountryRec& rec, Column column) {
    const FieldPointer field = kColumns[static_cast<std::size_t>(ColumnIndex(column))].field;
    const auto* integer = std::get_if<std::int32_t TCountryRec::*>(&field);
    // The first star reads the member pointer out of the variant, the second applies it to rec.
    // Land gives rec.Land; Treasury holds a double, so it gives 0.
    return integer ? rec.**integer : 0;
}

double FixedField(const TCountryRec& rec, Column column) {
    const FieldPointer field = kColumns[static_cast<std::size_t>(ColumnIndex(column))].field;
    const auto* fixed = std::get_if<double TCountryRec::*>(&field);
    return fixed ? rec.**fixed : 0;
}

}  // namespace tovix::save
