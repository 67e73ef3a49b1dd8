#pragma once

class Gimbal;

// Publishes the gimbal model to QML: `import Ostra 1.0`, the singleton
// `Gimbal` and the types of its parameters and telemetry groups, and the
// singleton `Versions` (the one version order, VersionNumber).
class GimbalQml
{
public:
    static void registerTypes(Gimbal *instance);
};
