#pragma once
// The manager's view of the products that the core's product registry knows on this
// machine: one record per registered product, in registry order, plus one synthetic entry
// for the Vantor edition of the flagship product. The installed-product model scans it to
// find what is installed and to confirm an installation.
//
// The list is guarded by the object's mutex; readers work on the copy getProducts returns.
// isInstalled and getVantorPath touch only the record given to them.
#include <QMutex>
#include <QString>

#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmQtPath.h"

class AMProductDB : public CBaseCore {
 public:
  struct t_Product {
    VelmQtPath bundlePath;  // the registry's bundle URL; empty when it gives none
    VelmQtPath launchPath;  // the registry's launch URL; empty when it gives none
    QString displayName;
    int versionBCD = 0;
    int version = 0;        // the registry's version text as a decimal integer (the year), else 0
    QString pluginId;
    int productId = 0;      // 21 is the application manager itself
    int build = 0;          // bundle build number of launchPath; 0 when it does not exist
    bool isVantor = false;  // only on the edition entry made by checkForVantor
  };

  static const QString kFlagshipName;    // "Velm Lumatrix"
  static const QString kVantorFormat;    // "Velm Lumatrix Vantor %1"
  static const QString kVantorFilename;  // "vantor readme.txt"
  static const QString kDocumentationFolder;  // "Documentation"

  static AMProductDB* sharedInstance();

  AMProductDB();
  ~AMProductDB() override;

  // Replaces the list with one record per product of the registry, in registry order.
  // A failing build-number read is logged and leaves build 0; the result is the status of
  // the last such read (0 when all succeeded or none was made).
  int loadFromVelmCore();
  // Appends one edition entry for the first flagship record of version 2024 or later
  // (display name prefix compared without case). A second call adds no second entry: 0.
  int checkForVantor();
  std::vector<t_Product> getProducts();
  void addProduct(const t_Product& product);

  // The edition entry is installed exactly when the edition readme exists; the plain
  // flagship exactly when its bundle exists and the readme does not; any other record
  // exactly when its bundle exists.
  static bool isInstalled(const t_Product& product);
  // The folder holding bundlePath, then "Documentation", then "vantor readme.txt".
  static void getVantorPath(const t_Product& product, VelmQtPath& out);

 private:
  static bool isFlagship(const t_Product& product);

  QMutex fMutex;
  std::vector<t_Product> fProducts;
};
