#pragma once
// The direct ad network's ids as the ads object carries them. A plain record: the scene fills it.
#include <string>

struct AdmobId {
    std::string ADMOB_APP_ID;
    std::string ADMOB_BANNER_AD_ID;
    std::string ADMOB_INTERTITIAL_AD_ID;
    std::string ADMOB_AppOpen_AD_ID;
};
