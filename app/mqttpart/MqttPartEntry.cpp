/*
 * Exports an unmangled factory function that returns a newly allocated LoadedMqttPart.
 */
#include <QtGlobal>

#include "LoadedMqttPart.h"

extern "C" Q_DECL_EXPORT pravolix::MqttPart* pravolix_mqtt_part_create() {
    return new pravolix::LoadedMqttPart();
}
