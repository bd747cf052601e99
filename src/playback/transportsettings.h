#pragma once

// The user settings of the transport (organisation and application of the program's settings).
namespace transportsettings {

inline constexpr char MetronomeEnabled[] = "TransportBar/MetronomeEnabled";
inline constexpr char CountDownEnabled[] = "TransportBar/CountDownEnabled";
inline constexpr char WynEnabled[] = "WYN/enabled";
// Looping is on (default true) and, when it is, whether it is a speed trainer (default false).
inline constexpr char LoopActivated[] = "TransportBar/LoopActivated";
inline constexpr char SpeedTrainerActivated[] = "TransportBar/SpeedTrainerActivated";
// The trainer's speeds as fractions of the score's tempo (defaults 0.5, 1.0, 0.1) and the laps
// at each speed (unsigned, default 1).
inline constexpr char SpeedTrainerFrom[] = "TransportBar/SpeedTrainerFrom";
inline constexpr char SpeedTrainerTo[] = "TransportBar/SpeedTrainerTo";
inline constexpr char SpeedTrainerStep[] = "TransportBar/SpeedTrainerStep";
inline constexpr char SpeedTrainerLaps[] = "TransportBar/SpeedTrainerLaps";
// The count-in is played again before every lap (default false).
inline constexpr char RepeatedCountDownEnabled[] = "TransportBar/RepeatedCountDownEnabled";

} // namespace transportsettings
