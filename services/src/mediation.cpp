/*
 * Turns the mediation enums into fixed text. The returned views point at string literals, so they
 * stay valid for the whole run. The switches have no default case, which lets a compiler warn
 * about an enumerator left out; a value that matches no case falls through to the text after the
 * switch.
 */
#include "services/mediation.hpp"

namespace svc {

// Gives words with spaces, such as "top left", where error_code_name() repeats the enumerator's
// own spelling.
std::string_view position_name(AdViewPosition p) {
    switch (p) {
        case AdViewPosition::TopLeft:
            return "top left";
        case AdViewPosition::TopCenter:
            return "top centre";
        case AdViewPosition::TopRight:
            return "top right";
        case AdViewPosition::Centered:
            return "centred";
        case AdViewPosition::CenterLeft:
            return "centre left";
        case AdViewPosition::CenterRight:
            return "centre right";
        case AdViewPosition::BottomLeft:
            return "bottom left";
        case AdViewPosition::BottomCenter:
            return "bottom centre";
        case AdViewPosition::BottomRight:
            return "bottom right";
    }
    return "?";
}

std::string_view error_code_name(MediationErrorCode code) {
    switch (code) {
        case MediationErrorCode::Unspecified:
            return "Unspecified";
        case MediationErrorCode::NoFill:
            return "NoFill";
        case MediationErrorCode::AdLoadFailed:
            return "AdLoadFailed";
        case MediationErrorCode::AdDisplayFailed:
            return "AdDisplayFailed";
        case MediationErrorCode::NetworkError:
            return "NetworkError";
        case MediationErrorCode::NetworkTimeout:
            return "NetworkTimeout";
        case MediationErrorCode::NoNetwork:
            return "NoNetwork";
        case MediationErrorCode::FullscreenAdAlreadyShowing:
            return "FullscreenAdAlreadyShowing";
        case MediationErrorCode::FullscreenAdNotReady:
            return "FullscreenAdNotReady";
        case MediationErrorCode::InvalidAdUnitId:
            return "InvalidAdUnitId";
    }
    // An unmatched code reads the same as a real Unspecified, so the text alone cannot tell them
    // apart.
    return "Unspecified";
}

// The labels are not simply the enumerators in capitals: Interstitial gives "INTER". An unmatched
// format gives empty text.
std::string_view format_label(AdFormat f) {
    switch (f) {
        case AdFormat::Banner:
            return "BANNER";
        case AdFormat::MRec:
            return "MREC";
        case AdFormat::Interstitial:
            return "INTER";
        case AdFormat::Rewarded:
            return "REWARDED";
        case AdFormat::AppOpen:
            return "APPOPEN";
    }
    return "";
}

}  // namespace svc
