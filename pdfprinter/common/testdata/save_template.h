// A child template that a test program adds to the save dialog below its own controls.
#pragma once

#define IDD_SAVE_TEMPLATE 200
#define IDC_SAVE_TEMPLATE_CHECK 4001
