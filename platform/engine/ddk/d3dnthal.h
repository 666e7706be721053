// Named by the graphics-driver interface header; nothing of Direct3D is used (see ddrawint.h).
#pragma once
