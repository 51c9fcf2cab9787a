#include "game/ads/RemoteConfigurationSetting.hpp"

void RemoteConfigurationSetting::start() {}
void RemoteConfigurationSetting::on_destroy() {}
