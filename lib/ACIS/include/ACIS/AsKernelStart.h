// Start-up and shut-down of the kernel components, at the viewer's level and
// at the modeler's (which includes the viewer's). Each component's bit in
// kernelComponentFlags is set right after it started and cleared right after
// it stopped.
//
//   bit      component                 level    start  stop
//   0x1      base                      viewer   1      6 (no outcome)
//   0x2      law                       viewer   2      5 (no outcome)
//   0x4      generic                   viewer   3      4
//   0x8      intersectors              viewer   4      3
//   0x10     faceter                   viewer   5      1
//   0x20     constructors              viewer   6      2
//   0x40     euler                     modeler  1      2
//   0x80     kernel                    modeler  2      12
//   0x100    booleans                  modeler  3      11
//   0x200    covering                  modeler  4      10
//   0x400    skinning                  modeler  5      9
//   0x800    sweeping                  modeler  6      8
//   0x1000   offsetting                modeler  7      7
//   0x2000   local operations          modeler  8      6
//   0x4000   face removal              modeler  9      5
//   0x8000   healing                   modeler  10     4
//   0x10000  shelling                  modeler  11     3
//   0x20000  blending                  modeler  12     1
#pragma once

namespace acis_bridge {

// Throws std::exception at the first failure (text "initialize_base" or
// "initialize_law" when those refuse); components started so far stay set.
void startKernel();
void startModelerKernel();
// Stop what the bits show; failures are swallowed and leave their bits set.
void stopKernel();
// withViewerLevel false stops only the modeler's own components.
void stopModelerKernel(bool withViewerLevel = true);

// Live interface objects. A destructor stops the viewer's level only when it
// ends the last one, so the other object's cache is emptied while the kernel
// still runs.
void objectBuilt();
void objectEnded();
bool lastObject();

} // namespace acis_bridge
