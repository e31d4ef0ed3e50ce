#pragma once

#include <QString>

namespace quillore {

// The product display name: the window caption and the settings section.
inline const char* const ProductName = "Quillore";

// The process-wide caption of every message box that names none of its own.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The title for a product name: a one-word name is the title as it stands; otherwise the
// last word always goes, then further words until at most 40 characters are left.
QString titleForProductName(const QString& name);

// The maker's home page (a build setting; empty when the build names none).
QString homePageAddress();

// Sets the application title from the product display name.
void setApplicationTitleFromProductName();

} // namespace quillore
