#pragma once

#include "core/ErpProfiles.h"

#include <QString>

#include <array>

// Statement texts for the ERP databases, built from a profile's fragments. Every text placed inside an SQL
// string literal (warehouse and company codes, filter texts, part numbers) goes through quotedSqlText, so
// a quote in it can never end the literal; "%" and "_" typed in a filter still act as LIKE wildcards.

// The text with every single quote doubled, for use between single quotes.
QString quotedSqlText(const QString &text);

// The columns the field mapping names for one source; empty: the profile's default.
struct ErpMapping {
    std::array<QString, ErpTextFieldCount> text; // indexed by ErpTextField
    QString stockAmount;
    std::array<QString, 5> salePrice;
};

// The mapping of a field-mapping record (any type with the FieldConfigValue... members).
template <class TConfig> ErpMapping erpMappingOf(const TConfig &c)
{
    ErpMapping m;
    m.text = {c.fieldConfigValuePartName, c.fieldConfigValuePartNum,   c.fieldConfigValuePartUniversalNum,
              c.fieldConfigValueOENo,     c.fieldConfigValuePartModel, c.fieldConfigValuePartUniversalMode,
              c.fieldConfigValueBrand,    c.fieldConfigValueArea,      c.fieldConfigValueMake,
              c.fieldConfigValuePartSpec, c.fieldConfigValueStandard,  c.fieldConfigValueUnit};
    m.stockAmount = c.fieldConfigValueStockAmount;
    m.salePrice = {c.fieldConfigValueSalePrice1, c.fieldConfigValueSalePrice2, c.fieldConfigValueSalePrice3,
                   c.fieldConfigValueSalePrice4, c.fieldConfigValueSalePrice5};
    return m;
}

// Adds the publication-state column to the parts table when it is missing.
QString erpSchemaStatement(const ErpProfileData &profile);
// Companies as CompNo, CompName; empty for a source without a price-source list.
QString erpCompanyStatement(const ErpProfileData &profile);
// Warehouses as StockNo, StockName, headed by "全部仓库总数量" with the empty code; the company code is used
// only where the profile filters warehouses by company.
QString erpWarehouseStatement(const ErpProfileData &profile, const QString &companyCode);

// The joins of the parts queries for a warehouse code (empty: all warehouses) and a company code.
QString erpJoins(const ErpProfileData &profile, const QString &stockNo, const QString &compNo);
// ", isnull(<stock table>.<column>,0.0) StockAmount" for the warehouse choice and the mapped column.
QString erpStockItem(const ErpProfileData &profile, const QString &stockNo, const QString &mappedColumn);
// ", isnull(<price table>.<column>,0.0) SalePrice<n>", or the constant zero where the source has no column.
QString erpPriceItem(const ErpProfileData &profile, int n, const QString &mappedColumn);

struct ErpStatementPair {
    QString page;
    QString count;
};

// The search form's query: filters as the dealer typed them (trimmed here), the state value of the state
// filter ("-1" all, "0".."3", "4" for 1 or 2), the chosen warehouse and company codes, the mapping, the
// rows-per-page text as entered and its value, and the page number.
struct ErpSearchRequest {
    QString stateValue = QStringLiteral("-1");
    std::array<QString, ErpTextFieldCount> filters; // indexed by ErpTextField; the unit's is never used
    QString partNoFilter;
    QString stockNo;
    QString compNo;
    ErpMapping mapping;
    QString perPageText = QStringLiteral("50");
    int perPage = 50;
    int page = 1;
};
ErpStatementPair erpSearchStatements(const ErpProfileData &profile, const ErpSearchRequest &request);

// The automatic publishing queries over parts in state 1 or 2. Page ends with "... where RowNo >  " and
// receives the offset text from erpAutoSyncPageStatement.
ErpStatementPair erpAutoSyncStatements(const ErpProfileData &profile, const ErpMapping &mapping, const QString &stockNo,
                                       const QString &compNo);
inline constexpr int ErpAutoSyncPageSize = 500;
// The page text for page pageIndex (1-based): " 0 " when the whole selection fits one page, else the offset.
QString erpAutoSyncPageStatement(const QString &page, int total, int pageIndex);

// The write-back of a publication state, chosen by source kind; empty for the online ERP, which has no database.
QString erpWriteBackStatement(ErpKind kind, int state, const QString &partNo);
