// SPDX-License-Identifier: GPL-3.0-or-later
// The binding of Tovix's core (tovixweb.cpp): `createTovix()` gives the module, whose Table
// keeps one save's table between calls. Texts are UTF-8 strings; bytes are Uint8Arrays.

/** tovix-table's exit statuses: 0 read, 1 an error in the save's content, 2 not a save, 71 out
 * of memory or another failure. On a failure the previous table stays. */
export interface Outcome {
  status: 0 | 1 | 2 | 71;
  message: string; // "Invalid File Type or File do not Exist!", "'x' is not a valid integer value."
  /** "2 country blocks skipped: the save is not in the expected order", the save's name and ": "
   * before a text cut short or ended by a NUL byte (a line each), or "" */
  warning: string;
}

export interface Change {
  trend: 'same' | 'rise' | 'fall';
  good: boolean; // a rise or fall that is good news for the country
  text: string; // "was 1826, now 1926 (+100)"; "" when the figure did not move
}

export interface ChartSeries {
  tag: string;
  name: string;
  /** The country's colour for the life of the Table ("#0072b2"); dash 0 is a solid line with
   * round points, 1 to 3 dashed (squares), dotted (triangles), dash-dotted (diamonds), for a
   * line that shares its colour with another shown. */
  colour: string;
  dash: number;
  /** time: game days since 0001-01-01 (historyOrder() "game") or file seconds since 1970 */
  points: { time: number; value: number }[];
}

export interface ChartAxis {
  lo: number;
  hi: number;
  /** label: "1650", "March 1650", "0.25"; shortLabel where room is short: "Mar 1650" */
  ticks: { value: number; label: string; shortLabel: string }[];
}

/** A row of the table as the page draws it (Table.rows). */
export interface Row {
  /** The row's place in the table, for pressMark. */
  row: number;
  /** The texts of the grid's twelve columns, the mark's ("") first. */
  cells: string[];
  marked: boolean;
  major: boolean;
  /** A country the previous read did not have. */
  isNew: boolean;
  /** Per column: how its figure moved, or null (not a figure, or it did not move). */
  changes: (Change | null)[];
}

export interface Table {
  /** A game's config/text.csv; "" when read, else its message (the names stay empty). Used by
   * the reads that follow. */
  setNames(csv: Uint8Array): string;
  /** A save's bytes. sameSave: the open save read again (changes become known, the history
   * gains a point); otherwise a new save with a new history. */
  load(bytes: Uint8Array, name: string, fileTimeSeconds: number, sameSave: boolean): Outcome;
  rowCount(): number;
  /** Grid column 0 (the mark) to 11 (Infra). */
  cell(row: number, column: number): string;
  marked(row: number): boolean;
  major(row: number): boolean;
  setDecimal(symbol: string): void;
  pressHeader(column: number): void;
  pressMark(row: number): void;
  mark(tag: string): void;
  /** Tag or name contains the text, whatever the case and the accents; marked rows always show. */
  setFilter(text: string): void;
  shows(row: number): boolean;
  change(row: number, column: number): Change;
  isNew(row: number): boolean;
  gone(): { tag: string; name: string }[];
  /** The rows shown, as the viewer exports them (a file's bytes, the module's copy): "csv" and
   * "tsv" as tovix-table --utf8 writes them; "spreadsheet" with a byte-order mark, separator and
   * decimal symbol (separator "": ";" where the decimal symbol is ",", else ","); "json" as
   * tovix-table --json writes it, the save named as it was loaded. */
  export(format: 'csv' | 'tsv' | 'spreadsheet' | 'json', separator: string, decimal: string): Uint8Array;
  historyCount(): number;
  historyOrder(): 'game' | 'file';
  /** As tovix-table --history --utf8; column 3 to 11 for one figure, -1 for all. */
  historyExport(format: 'csv' | 'tsv', column: number): Uint8Array;
  /** The countries of the chart of a figure, in the order in which they first got a line. */
  chart(column: number): ChartSeries[];
  /** A function that receives the scanner's progress texts ("Finding Country ...", "Extracting
   * MIN...", one every 100 ms at most) during the loads that follow, and "Finished!" after one
   * that succeeded; undefined for none. */
  setProgress(callback: ((text: string) => void) | undefined): void;
  /** The save loaded, its name as given to load. */
  saveName(): string;
  /** Its game date, "1647-03-02", or "" when its header tells none. */
  saveDate(): string;
  /** The column whose header shows the chevron, and whether it points up. */
  sortMark(): { column: number; ascending: boolean };
  /** How many rows the filter keeps. */
  shownCount(): number;
  /** A screen of the rows the filter keeps, from the first-th of them on, count at most. */
  rows(first: number, count: number): Row[];
  /** "Gone since the previous table: " and the gone countries (twenty by name), or "". */
  goneTip(): string;
  /** Where the country of the tag stands among the rows the filter keeps; -1 when it is not. */
  shownIndexOf(tag: string): number;
  /** The module's memory is not collected: delete() a Table that is no longer needed. */
  delete(): void;
}

export interface TovixModule {
  Table: {
    new (): Table;
    header(column: number): string;
    /** At most maxTicks round values around lo to hi; whole: whole-number steps. */
    valueTicks(lo: number, hi: number, maxTicks: number, whole: boolean): ChartAxis;
    /** Game days (as chart times): ticks on the first of round months or years. */
    gameDateTicks(loDay: number, hiDay: number, maxTicks: number): ChartAxis;
    /** "2 August 1647", or with isShort "2 Aug 1647". */
    gameDayText(day: number, isShort: boolean): string;
    /** The grid's alignment of a column. */
    align(column: number): 'left' | 'center';
    /** What a file is by its content: "names" for a game's text.csv, else "save". */
    kindOf(bytes: Uint8Array): 'save' | 'names';
    /** The game date in a save's header, "1647-03-02", or "". */
    dateOf(bytes: Uint8Array): string;
  };
}

export interface ModuleOptions {
  /** The .wasm's bytes, where the module should not fetch it itself. */
  wasmBinary?: ArrayBuffer | Uint8Array;
}

export default function createTovix(options?: ModuleOptions): Promise<TovixModule>;
