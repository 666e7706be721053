// The package's version, shared by every module and by the resource library: a module loads the
// resource library only when their product versions (major.minor) agree.
#pragma once

#define QF_VERSION_MAJOR 2
#define QF_VERSION_MINOR 46
#define QF_VERSION_TEXT "2.46"

#define QF_COMPANY_NAME "Tavrin Software"
#define QF_COPYRIGHT "Copyright (C) Tavrin Software"
#define QF_PRODUCT_NAME "Quillforge"
