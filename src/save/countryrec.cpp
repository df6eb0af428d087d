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

}  // namespace tovix::save
