#pragma once

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/countryrec.h"
#include "save/nametable.h"
#include "save/services.h"

namespace tovix::app {

// The lists and the order that the main window owns and the whole program works on.
struct TableState {
    explicit TableState(const save::CaseFold& fold) : CountryNames(fold), MarkedTags(fold) {}

    save::CountryList Countries;
    save::CountryNames CountryNames;
    order::MarkedTags MarkedTags;
    order::SortOrder SortOrder;
};

}  // namespace tovix::app
