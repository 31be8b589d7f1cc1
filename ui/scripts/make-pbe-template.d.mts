// Types of the PBE template generator, for the tests that read its example values.
export declare const REFERENCE_VALUES: number[]
export declare const TEST_VALUES: number[]
export declare function templateRows(product: string, values: readonly number[]): Array<[number, number, string, string, number]>
export declare function buildTemplate(): Promise<Uint8Array>
