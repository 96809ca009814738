#pragma once

// The ACL data view tests share the core tests' Sales project.
#include "core/acl/acl_sales_project.h"
